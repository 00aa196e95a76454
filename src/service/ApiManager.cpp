/*
 * Sends form POSTs to the service and settles their outcomes. A request waits in a list while the
 * session token is read from the keychain, then goes to the HTTP session; replies and local
 * failures alike end in one handler, which logs them and chooses between the callbacks, an alert
 * and the end of the session. setupReachability() has to run first, because without a monitor
 * requests are dropped as offline. The waiting list, the reading flag and the reread pause carry
 * no lock, so calls belong on the main thread.
 */
#include "service/ApiManager.h"

#include "app/AppDelegate.h"
#include "app/CommmonFunction.h"
#include "app/ViewController.h"
#include "common/Alerts.h"
#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "common/JsonText.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "platform/Application.h"
#include "platform/HttpTransport.h"
#include "platform/Keychain.h"
#include "platform/Locale.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "service/CommonWS.h"
#include "service/HttpSession.h"
#include "service/Reachability.h"

#include <QScopeGuard>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const QString separator(74, u'=');

// How soon a token that read as nothing is read again: first soon, then less often.
constexpr std::chrono::milliseconds firstTokenReread{250};
constexpr std::chrono::milliseconds longestTokenReread{2000};

}  // namespace

// The instance is never destroyed, so the lambdas below that capture a bare `this` cannot outlive
// it.
ApiManager& ApiManager::shared() {
  // Kept for the life of the process.
  static ApiManager* manager = new ApiManager;
  return *manager;
}

ApiManager::ApiManager() = default;

void ApiManager::setupReachability() {
  Reachability::Options options;
  options.notificationQueue = Reachability::mainQueue();
  // A monitor that cannot be made leaves none: every request then counts as offline.
  reachability = Reachability::create(std::move(options));

  // Only the newest monitor's announcements reach the core.
  auto& center = platform::NotificationCenter::defaultCenter();
  // Dropping the earlier subscription first keeps a second set-up from handling one change twice.
  center.removeObserver(this);
  center.addObserver(
      this, NotificationName::reachabilityChanged, reachability.get(),
      [this](const platform::Notification& notification) { reachabilityChanged(notification); });
  if (!reachability) return;
  // A monitor that fails to start is still kept, and isNetworkReachable() goes on asking it; only
  // the two log callbacks are left out.
  if (!reachability->startMonitoring()) return;
  reachability->setWhenReachable(
      [](Reachability&) { diagnostics::line(QStringLiteral("reached")); });
  reachability->setWhenUnreachable(
      [](Reachability&) { diagnostics::line(QStringLiteral("not reachable")); });
}

// The sync goes through request(), so after a change to offline it stops at the reachability check
// there, with the alert if a main window is open.
void ApiManager::reachabilityChanged(const platform::Notification&) {
  CommonWS::shared().syncURL([] {});
  diagnostics::line(QStringLiteral("reachability changed"));
}

// Reads the keychain on the spot, whereas request() uses the deferred read. A missing token
// becomes the empty text, which headersWithToken() replaces with the default one.
HeaderFields ApiManager::getHeaders() const {
  return headersWithToken(platform::Keychain::read(KeychainItem::loginToken).value_or(QString()));
}

HeaderFields ApiManager::headersWithToken(QString token) const {
  if (token.isEmpty()) token = Configuration::shared().defaultApiToken;
  QString language;
  if (auto stored =
          platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage)) {
    language = *stored;
  } else {
    // Used when no language is stored. If the system gives no code either, the header carries the
    // literal words "empty language code", so the field is present in both cases.
    language =
        platform::Locale::currentLanguageCode().value_or(QStringLiteral("empty language code"));
  }
  return {
      {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token},
      {QStringLiteral("X-localization"), language},
  };
}

bool ApiManager::isNetworkReachable() {
  return reachability && reachability->currentConnection() != Reachability::Connection::unavailable;
}

void ApiManager::request(WebService endpoint, const FormFields& form, FailureCallback failure,
                         SuccessCallback success) {
  // An offline request is dropped, not kept until the network returns. The alert needs a main
  // window, so before there is one the drop leaves no visible sign.
  if (!isNetworkReachable()) {
    AppDelegate* delegate = sharedAppDelegate();
    if (delegate && delegate->mainWindow) showAlert(ooopsText(), networkNotReachableText());
    return;
  }

  // The network layer loads beside the main thread while the token is read.
  platform::prepareHttpTransport();
  // The deadline starts now, before the token is read. As entries get the same wait, the list is
  // ordered by deadline as well as by age, and tokenRead() relies on that.
  waitingForToken_.push_back(
      {endpoint, form, std::move(failure), std::move(success), QDeadlineTimer(tokenWait_)});
  if (readingToken_) return;  // the read under way sends this one too
  // A new round of reads starts with the shortest pause; a request that joins a running round
  // takes over the pause reached so far.
  nextTokenRead_ = firstTokenReread;
  readToken();
}

void ApiManager::readToken() {
  readingToken_ = true;
  platform::Keychain::readLater(KeychainItem::loginToken, [this](std::optional<QString> token) {
    // Cleared before tokenRead() runs, because a failure callback called from there may make a new
    // request, which must be able to start its own read.
    readingToken_ = false;
    tokenRead(token);
  });
}

void ApiManager::tokenRead(const std::optional<QString>& token) {
  // Signed out, no token means the default one; so it does when this process removed the
  // token itself. Signed in, a token that reads as nothing is one the keychain cannot give yet:
  // a locked collection answers that there is no such item, a store not yet up does not
  // answer. The service would refuse the default token and so end the session.
  const bool signedIn = platform::UserDefaults::standard().boolForKey(PreferenceKey::isLogin);
  // A token that is present but empty passes as well; headersWithToken() then puts the default
  // token in its place.
  if (token || !signedIn || platform::Keychain::isKnownAbsent(KeychainItem::loginToken)) {
    // The list is emptied before the first send, so a request made meanwhile lands in a fresh list
    // and cannot disturb this loop.
    for (WaitingRequest& waiting : std::exchange(waitingForToken_, {}))
      send(waiting.endpoint, waiting.form, headersWithToken(token.value_or(QString())),
           std::move(waiting.failure), std::move(waiting.success));
    return;
  }
  // Oldest first, each waiting as long: the requests whose wait is over come first.
  const auto stillWaiting =
      std::find_if(waitingForToken_.begin(), waitingForToken_.end(),
                   [](const WaitingRequest& waiting) { return !waiting.deadline.hasExpired(); });
  // The expired requests are moved out and erased before their failures run, since a failure
  // callback may call request() and append to the same list.
  const std::vector<WaitingRequest> expired(std::make_move_iterator(waitingForToken_.begin()),
                                            std::make_move_iterator(stillWaiting));
  waitingForToken_.erase(waitingForToken_.begin(), stillWaiting);
  for (const WaitingRequest& waiting : expired) failWithoutToken(waiting);
  // If a failure callback made a new request, its read is already under way and will serve the
  // remaining entries too; scheduling here would run two reads side by side.
  if (waitingForToken_.empty() || readingToken_) return;
  // The oldest request's deadline comes first: the read after it settles it.
  const auto untilDeadline = std::chrono::milliseconds(
      std::max<qint64>(0, waitingForToken_.front().deadline.remainingTime()));
  // With a pause of 2000 ms but only 300 ms left for the oldest request, the next read comes after
  // 301 ms; the extra millisecond puts it just past the deadline.
  const auto delay = std::min(nextTokenRead_, untilDeadline + std::chrono::milliseconds(1));
  // The pauses of one round run 250, 500, 1000, 2000 and then stay at 2000 ms, unless a deadline
  // cuts one short.
  nextTokenRead_ = std::min(nextTokenRead_ * 2, longestTokenReread);
  // Set during the pause too, so that request() only queues and does not start a second read.
  readingToken_ = true;
  platform::MainQueue::asyncAfter(static_cast<int>(delay.count()), [this] {
    platform::Keychain::forgetMissing(KeychainItem::loginToken);
    readToken();
  });
}

// Runs the failure callback directly, inside tokenRead(), while the local failures in send() are
// queued. The recorded headers show the default token although nothing was sent. The default wait
// of 20000 ms reads as 20 seconds in the message.
void ApiManager::failWithoutToken(const WaitingRequest& waiting) {
  Outcome outcome;
  outcome.url = QUrl(waiting.endpoint.url(), QUrl::StrictMode);
  outcome.headers = headersWithToken(QString());
  outcome.error = ServiceError{
      ServiceError::Kind::noToken,
      QStringLiteral("the session token could not be read from the keychain within %1 seconds; "
                     "the request was not sent")
          .arg(std::chrono::duration<double>(tokenWait_).count())};
  handlePostResponse(outcome, waiting.endpoint, waiting.form, waiting.failure, waiting.success);
}

void ApiManager::send(WebService endpoint, const FormFields& form, HeaderFields headers,
                      FailureCallback failure, SuccessCallback success) {
  Outcome outcome;
  outcome.url = QUrl(endpoint.url(), QUrl::StrictMode);
  outcome.headers = std::move(headers);

  auto deliver = [this, endpoint, form, failure = std::move(failure),
                  success = std::move(success)](const Outcome& delivered) {
    handlePostResponse(delivered, endpoint, form, failure, success);
  };

  // Strict parsing still accepts a relative address such as "login" as valid, so the host is
  // checked as well.
  if (!outcome.url.isValid() || outcome.url.host().isEmpty()) {
    outcome.error =
        ServiceError{ServiceError::Kind::badAddress,
                     QStringLiteral("the address %1 does not parse").arg(endpoint.url())};
    // Queued rather than called, so the caller's callback does not run before send() has returned.
    platform::MainQueue::async([outcome, deliver] { deliver(outcome); });
    return;
  }
  if (auto refusal = HttpSession::refusalFor(outcome.url)) {
    diagnostics::line(QStringLiteral("Request refused - ") + *refusal);
    outcome.error = ServiceError{ServiceError::Kind::insecure, *refusal};
    platform::MainQueue::async([outcome, deliver] { deliver(outcome); });
    return;
  }

  // The content type goes into a copy: outcome.headers keeps only the fields from
  // headersWithToken(), and those are what the record prints.
  HeaderFields sent = outcome.headers;
  sent.insert(QStringLiteral("Content-Type"),
              QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
  HttpSession::shared().post(
      outcome.url, sent, formEncodedBody(form), [outcome, deliver](HttpOutcome reply) mutable {
        outcome.status = reply.status;
        outcome.body = std::move(reply.body);
        // A transport error wins, then the body is checked, and the status is judged only later. A
        // 401 with an empty body therefore counts as an emptyBody failure and does not reach the
        // sign-out. 204 and 205 are exempt because they carry no body by definition.
        if (reply.error) {
          if (reply.error->kind == ServiceError::Kind::redirected ||
              reply.error->kind == ServiceError::Kind::insecure)
            diagnostics::line(QStringLiteral("Request refused - ") + reply.error->description);
          outcome.error = std::move(reply.error);
        } else if (reply.status != 204 && reply.status != 205) {
          // Every other reply needs a body that is one JSON value (a bare scalar will do).
          if (outcome.body.isEmpty()) {
            outcome.error = ServiceError{
                ServiceError::Kind::emptyBody,
                QStringLiteral("the reply (HTTP %1) has no body").arg(reply.status), reply.status};
          } else if (auto reason = jsontext::notJSONReason(outcome.body)) {
            outcome.error = ServiceError{
                ServiceError::Kind::notJSON,
                QStringLiteral("%1 (HTTP %2)").arg(*reason).arg(reply.status), reply.status};
          }
        }
        deliver(outcome);
      });
}

void ApiManager::handlePostResponse(const Outcome& outcome, WebService endpoint,
                                    const FormFields& form, const FailureCallback& failure,
                                    const SuccessCallback& success) {
  // An invalid QUrl would print as empty text, so the record falls back to the endpoint's raw
  // address.
  const QString address = outcome.url.isValid() ? outcome.url.toString() : endpoint.url();
  // The record's lines, written at once.
  diagnostics::line(separator + QStringLiteral("\nAPI: ") + address +
                    QStringLiteral(" \n\nParam: ") + diagnostics::describeFields(form) +
                    QStringLiteral("\n\nHeader: ") + diagnostics::describeFields(outcome.headers) +
                    u'\n');

  // Errors come first, whatever the status; the user sees no alert from here, only the caller's
  // failure callback learns of them.
  if (outcome.error) {
    diagnostics::line(QStringLiteral("Error : ") + outcome.error->description + u'\n' + separator);
    if (failure) failure(*outcome.error);
    return;
  }

  diagnostics::line(QStringLiteral("Response Data - ") + QString::number(outcome.body.size()));
  // The label is what follows the last slash: an address ending in "/api/login" gives "login".
  printJSON(outcome.body, address.section(u'/', -1));

  if (outcome.status >= 200 && outcome.status <= 299) {
    if (success) success(outcome.body);
    return;
  }
  if (outcome.status == 401) {
    forceSignOut(endpoint);
    return;
  }
  // Any other status, say 422, shows the alert and still hands the body to the success callback.
  // Callers must therefore judge the outcome by the reply's own fields, not by the callback that
  // ran.
  showAlert(ooopsText(), errorCodeText() + QString::number(outcome.status));
  if (success) success(outcome.body);
}

// Ends the session locally: wipes the preferences except the kept keys, removes token and PIN from
// the keychain, and puts the launch screen into the main window.
void ApiManager::forceSignOut(WebService endpoint) {
  // The keychain's calls wait in a nested event loop, where another refused reply can arrive:
  // the session ends once.
  static bool signingOut = false;
  if (signingOut) return;
  signingOut = true;
  const auto done = qScopeGuard([] { signingOut = false; });
  auto& defaults = platform::UserDefaults::standard();
  const bool isLoggedOut = defaults.boolForKey(PreferenceKey::isLoggedOut);
  AppDelegate* delegate = sharedAppDelegate();
  platform::Window* mainWindow = delegate ? delegate->mainWindow.data() : nullptr;

  // Syncs also go out while signed out, on network changes. A refused one has no session left to
  // end, so it only brings the first window forward.
  if (isLoggedOut && endpoint == WebService::syncURL) {
    const auto windows = platform::Application::shared().windows();
    if (!windows.isEmpty()) windows.first()->orderFrontRegardless();
    return;
  }
  if (!isLoggedOut) CommmonFunction::shared().endAttachedSheet();

  // The kept values must be copied out before the whole domain is removed, and are written back
  // after. Keys without a value are skipped, so they stay absent.
  QVariantMap kept;
  for (const QString& key : PreferenceKey::keptWhenSessionEnds) {
    const QVariant value = defaults.object(key);
    if (value.isValid()) kept.insert(key, value);
  }
  defaults.removePersistentDomain();
  for (auto it = kept.cbegin(); it != kept.cend(); ++it) defaults.setObject(it.key(), it.value());
  defaults.synchronize();
  platform::Keychain::remove(KeychainItem::loginToken);
  platform::Keychain::remove(KeychainItem::pin);

  std::shared_ptr<ViewController> launchScreen;
  if (auto storyboard = platform::Storyboard::named(QStringLiteral("Main")))
    launchScreen = storyboard->instantiate<ViewController>(QStringLiteral("ViewController"));
  // Without a main window or launch screen only the display step is skipped; the flags below are
  // still set.
  if (mainWindow && launchScreen) {
    mainWindow->setFixedContentSize({795, 594});
    mainWindow->setTitlebarAppearsTransparent(false);
    mainWindow->setContentViewController(launchScreen);
  }
  // Written after the wipe, which would otherwise erase them. isLoggedOut is what sends the next
  // refused sync into the early return above.
  defaults.setBool(PreferenceKey::isLogin, false);
  defaults.setBool(PreferenceKey::isLoggedOut, true);
}
