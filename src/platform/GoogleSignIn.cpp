/*
 * Runs one interactive sign-in at a time: signIn() creates a Flow, a loaded module carries out the
 * authorisation, and the granted token is then used to fetch the user's profile. The Flow in flow_
 * owns the objects of the attempt, and its address tells late events whether they still belong to
 * the current one. Success, refusal, a closed window and replacement by a newer attempt all end in
 * finish(), which clears flow_, remembers a signed-in user in memory and reports to the callback.
 */
#include "platform/GoogleSignIn.h"

#include "platform/Bundle.h"
#include "platform/HttpTransport.h"
#include "platform/MainQueue.h"
#include "platform/Module.h"
#include "platform/OAuthFlowBackend.h"
#include "platform/WebView.h"
#include "platform/Window.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace platform {

namespace {

// A PKCE code verifier: 64 characters of the unreserved set, from the secure random source.
QByteArray makeCodeVerifier() {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  QByteArray verifier;
  // sizeof counts the closing NUL, so 67 - 1 = 66 is the bound; bounded() excludes it, which
  // leaves indexes 0 to 65, the last being '~'.
  for (int i = 0; i < 64; ++i)
    verifier.append(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
  return verifier;
}

// The module that runs the authorisation code flow, loaded with the first sign-in.
OAuthFlowModule* oauthModule() {
  // The result of the first load is kept for the life of the process, a null one included, so a
  // failed load is not tried again.
  static OAuthFlowModule* const module =
      loadModule<OAuthFlowModule>(partCandidates(QStringLiteral(TREVLIN_OAUTH_MODULE_NAME),
                                                 QStringLiteral(TREVLIN_OAUTH_MODULE_PATH)),
                                  "OAuth");
  return module;
}

// A missing key and a value that is not a string both give nothing, while an empty string still
// counts as a value.
std::optional<QString> text(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

}  // namespace

// One interactive sign-in: the authorisation code flow, then the user-info request.
struct GoogleSignIn::Flow {
  std::unique_ptr<HttpTransport> network = makeHttpTransport();
  std::unique_ptr<OAuthFlow> oauth;
  QByteArray verifier = makeCodeVerifier();
  Callback callback;
  QPointer<Window> window;
  ~Flow() {
    // Deletion is deferred because the window may be in the middle of emitting a signal. The
    // QPointer is null if the window was already destroyed, for example together with its parent.
    if (window) window->deleteLater();
  }
};

std::optional<QUrl> GoogleSignIn::Profile::imageURL(int dimension) const {
  if (!picture) return std::nullopt;
  QUrl address = *picture;
  QUrlQuery query(address);
  // An existing size is dropped first so that only one remains: "?sz=50&x=1" with dimension 120
  // becomes "?x=1&sz=120".
  query.removeAllQueryItems(QStringLiteral("sz"));
  query.addQueryItem(QStringLiteral("sz"), QString::number(dimension));
  address.setQuery(query);
  return address;
}

GoogleSignIn::GoogleSignIn() {
  presenter_ = [this](const QUrl& url, QWidget* presenting) {
    if (!flow_) return;
    auto* window = new Window;
    window->setTitle(url.host());
    window->resize(520, 640);
    if (presenting) {
      window->setParent(presenting->window(), Qt::Window);
      window->setWindowModality(Qt::WindowModal);
    }
    auto* webView = new WebView(window);
    window->layout()->addWidget(webView);
    flow_->window = window;
    QObject::connect(window, &Window::willClose, window, [this, window] {
      // Comparing windows keeps the closing of an earlier flow's window from cancelling a newer
      // flow.
      if (flow_ && flow_->window == window)
        finish(std::nullopt, QStringLiteral("The user canceled the sign-in flow."));
    });
    window->show();
    webView->load(URLRequest{url});
  };
}

GoogleSignIn::~GoogleSignIn() = default;

GoogleSignIn& GoogleSignIn::shared() {
  static GoogleSignIn client;
  return client;
}

void GoogleSignIn::setAuthorizationPresenter(AuthorizationPresenter presenter) {
  presenter_ = std::move(presenter);
}

void GoogleSignIn::restorePreviousSignIn(Callback callback) {
  // The user is copied now, so a sign-in that finishes before the queued block runs does not
  // change what this callback receives.
  std::optional<User> user = current_;
  MainQueue::async([callback = std::move(callback), user] {
    if (user)
      callback(user, QString());
    else
      callback(std::nullopt, QStringLiteral("no previous sign-in"));
  });
}

void GoogleSignIn::finish(std::optional<User> user, const QString& error) {
  if (!flow_) return;
  // Emptying flow_ before anything else makes a nested call return at once, so the callback runs
  // only once, and lets that callback start a new sign-in.
  std::unique_ptr<Flow> flow = std::move(flow_);
  if (flow->window) {
    QObject::disconnect(flow->window, &Window::willClose, nullptr, nullptr);
    flow->window->hide();
  }
  // A failed or cancelled attempt leaves the earlier user in place.
  if (user) current_ = user;
  // The callback is taken out now because the next statement gives the flow away, leaving the
  // local pointer null.
  Callback callback = std::move(flow->callback);
  // The flow's objects may be the senders of the signal that got here.
  MainQueue::async([flow = std::shared_ptr<Flow>(std::move(flow))] {});
  if (callback) callback(std::move(user), error);
}

void GoogleSignIn::signIn(const Configuration& configuration, QWidget* presenting,
                          Callback callback) {
  // The replaced flow's callback runs here, before the new flow exists.
  if (flow_) finish(std::nullopt, QStringLiteral("Another sign-in was started."));
  OAuthFlowModule* module = oauthModule();
  if (!module) {
    MainQueue::async([callback = std::move(callback)] {
      callback(std::nullopt, QStringLiteral("The sign-in could not be started."));
    });
    return;
  }
  flow_ = std::make_unique<Flow>();
  // The events below keep this bare pointer and compare it with flow_ before using it, so they
  // never reach into a flow that has ended.
  Flow* flow = flow_.get();
  flow->callback = std::move(callback);
  OAuthFlowSettings settings;
  settings.authorizationURL = QUrl(configuration.authorizationURL);
  settings.tokenURL = QUrl(configuration.tokenURL);
  settings.clientID = configuration.clientID;
  settings.scope = QStringLiteral("openid email profile");
  settings.verifier = flow->verifier;
  // Each event is for this flow only: a flow that was replaced or ended says nothing more.
  OAuthFlowEvents events;
  // The widget may be destroyed before the authorisation page is ready; the presenter then gets
  // null and the default one opens a window without a parent.
  QPointer<QWidget> anchor(presenting);
  events.authorize = [this, flow, anchor](const QUrl& url) {
    if (flow_.get() == flow && presenter_) presenter_(url, anchor);
  };
  events.refused = [this, flow](const QString& error) {
    if (flow_.get() == flow) finish(std::nullopt, error);
  };
  events.stopped = [this, flow] {
    if (flow_.get() == flow) finish(std::nullopt, QStringLiteral("The sign-in failed."));
  };
  // Copied out because the configuration is only a reference and may be gone when the token
  // arrives.
  const QUrl userInfoURL(configuration.userInfoURL);
  events.granted = [this, flow, userInfoURL](const QString& token) {
    if (flow_.get() != flow) return;
    if (!flow->network) {
      finish(std::nullopt, QStringLiteral("The user's profile could not be read."));
      return;
    }
    HttpTransportRequest request;
    request.url = userInfoURL;
    request.headers = {{"Authorization", "Bearer " + token.toUtf8()}};
    flow->network->send(std::move(request), [this, flow, token](const HttpTransportReply& reply) {
      if (flow_.get() != flow) return;
      const QJsonObject info = QJsonDocument::fromJson(reply.body).object();
      // A body that is not a JSON object parses to an empty one, so the last test covers malformed
      // replies as well.
      if (reply.ending != HttpTransportReply::Ending::whole || reply.httpError || info.isEmpty()) {
        finish(std::nullopt, QStringLiteral("The user's profile could not be read."));
        return;
      }
      User user;
      user.userID = text(info, "sub");
      user.accessToken = token;
      // The profile hangs on the email: without one the sign-in still succeeds, with the token but
      // no profile.
      if (auto email = text(info, "email")) {
        Profile profile;
        profile.email = *email;
        profile.name = text(info, "name").value_or(QString());
        profile.givenName = text(info, "given_name");
        profile.familyName = text(info, "family_name");
        if (auto picture = text(info, "picture")) profile.picture = QUrl(*picture);
        user.profile = profile;
      }
      finish(std::move(user), QString());
    });
  };
  // The module's object is stored before grant() starts it, so the flow already owns it when the
  // first event comes. Even an event raised inside grant() that ends the flow leaves that object
  // alive, since finish() passes the flow to the main queue.
  flow->oauth = module->createFlow(settings, std::move(events));
  flow->oauth->grant();
}

}  // namespace platform
