/*
 * Carries out the Google and Facebook sign-ins for the screens that derive from it. Each
 * provider's flow ends in a set of form fields for sendSocialLogin, which stores the account
 * snapshot and posts the log-in request. The answer goes to the derived screen's
 * socialLoginCompleted, which calls startSocialSession and then runStatusSyncThenRoute to reach
 * routeAfterLogin. Callbacks that must deliver a result hold the screen strongly, while loader
 * updates and the Facebook browser step hold it weakly, so a closed screen drops them.
 */
#include "account/SocialSignInScreen.h"

#include "account/AccountSupport.h"
#include "app/AppDelegate.h"
#include "common/Alerts.h"
#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "common/MacModel.h"
#include "common/MessageTexts.h"
#include "platform/HttpTransport.h"
#include "platform/MainQueue.h"
#include "platform/WebAuthenticationSession.h"
#include "platform/Window.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QUuid>

namespace {

// The Graph API's requests, kept apart from the service's (cookies included); null when the
// network module is missing.
platform::HttpTransport* urlSession() {
  // Created on first use and then shared by all screens for the life of the process. A null result
  // is remembered too, so creation is not tried again.
  static const std::unique_ptr<platform::HttpTransport> session = platform::makeHttpTransport();
  return session.get();
}

}  // namespace

SocialSignInScreen::SocialSignInScreen()
    : appDel(sharedAppDelegate()),
      initialStoryBoard(platform::Storyboard::named(QStringLiteral("Main"))) {}

// The leading :: selects the free function. Without it the name would resolve to this member,
// which takes no argument.
void SocialSignInScreen::startLoader() { ::startLoader(loader); }

QWidget* SocialSignInScreen::presentationAnchorForWebAuthenticationSession() const {
  return window();
}

// --- Google ------------------------------------------------------------------------------

void SocialSignInScreen::startGoogleSignIn() {
  // Two kinds of reference are used here: the queued loader update may be dropped with the screen,
  // whereas the sign-in callback below keeps the screen alive until Google answers.
  QPointer<SocialSignInScreen> weak(this);
  platform::MainQueue::async([weak] {
    if (weak) weak->startLoader();
  });
  auto self = sharedAs<SocialSignInScreen>();
  // The app delegate's configuration is preferred; without a delegate one is built from the client
  // ID alone.
  platform::GoogleSignIn::Configuration configuration =
      appDel ? appDel->signInConfig
             : platform::GoogleSignIn::Configuration{Configuration::shared().googleClientID};
  const Configuration& settings = Configuration::shared();
  // Only empty addresses are filled from the settings, so values the delegate already supplied
  // win. A configuration built from the client ID gets whatever it lacks here.
  if (configuration.authorizationURL.isEmpty())
    configuration.authorizationURL = settings.googleAuthorizationURL;
  if (configuration.tokenURL.isEmpty()) configuration.tokenURL = settings.googleTokenURL;
  if (configuration.userInfoURL.isEmpty()) configuration.userInfoURL = settings.googleUserInfoURL;
  platform::GoogleSignIn::shared().signIn(
      configuration, window(),
      [self](std::optional<platform::GoogleSignIn::User> user, const QString& error) {
        self->googleLoginCompleted(user, error);
      });
}

void SocialSignInScreen::googleLoginCompleted(
    const std::optional<platform::GoogleSignIn::User>& user, const QString& error) {
  // A sign-in that failed or brought no user ends here without an alert.
  if (!error.isEmpty() || !user) return;
  if (!user->profile) {
    showAlert(ooopsText(), QStringLiteral("email not found in google signin"), [] {});
    return;
  }
  const platform::GoogleSignIn::Profile& profile = *user->profile;
  diagnostics::line(QStringLiteral("Email:- ") + profile.email);
  diagnostics::line(QStringLiteral("Full Name:- ") + profile.name);
  diagnostics::line(QStringLiteral("Given Name:- ") + profile.givenName.value_or(QString()));
  diagnostics::line(QStringLiteral("Family Name:- ") + profile.familyName.value_or(QString()));
  const auto picture = profile.imageURL(320);
  diagnostics::line(QStringLiteral("Profile Pic URL:- ") +
                    (picture ? picture->toString(QUrl::FullyEncoded) : QString()));
  // The service identifies the account by this ID, sent as profile_id, so a user without one
  // cannot be logged in even when the e-mail address is known.
  if (!user->userID) {
    showAlert(ooopsText(), QStringLiteral("User ID not found in Google SignIn"), [] {});
    return;
  }
  // Same fields as the Facebook request; social_media tells the providers apart, "2" for Google
  // and "1" for Facebook. A missing platform ID is sent as an empty string, so the field is always
  // present.
  sendSocialLogin({
      {QStringLiteral("email"), profile.email},
      {QStringLiteral("social_media"), QStringLiteral("2")},
      {QStringLiteral("token"), user->accessToken},
      {QStringLiteral("device_name"), macModel()},
      {QStringLiteral("profile_id"), *user->userID},
      {QStringLiteral("platform_unique_id"),
       CommonWS::shared().platformUniqueID().value_or(QString())},
  });
}

// --- Facebook ----------------------------------------------------------------------------

QUrl SocialSignInScreen::facebookDialogURL(const QString& state) {
  const Configuration& settings = Configuration::shared();
  // An app ID of 123 gives "fb123". startFacebookLogin builds the same scheme for its session, and
  // the two must agree for the redirect to be recognised.
  const QString scheme = QStringLiteral("fb") + settings.facebookAppID;
  // The dialog sends the browser back to a loopback address that the web authentication
  // session maps to "fb<app id>://authorize".
  const QString redirect =
      platform::WebAuthenticationSession::redirectURI(scheme, QStringLiteral("authorize"))
          .toString(QUrl::FullyEncoded);
  const QStringList scopes{QStringLiteral("email")};
  // The text is put together with its escapes already in place: tolerant parsing keeps the %20
  // between the two response types as it stands.
  const QString address =
      settings.facebookDialogBaseURL + QStringLiteral("/v7.0/dialog/oauth?client_id=") +
      settings.facebookAppID + QStringLiteral("&redirect_uri=") + redirect +
      QStringLiteral("&scope=") + scopes.join(u',') +
      QStringLiteral("&response_type=token%20granted_scopes") + QStringLiteral("&state=") + state;
  return QUrl(address, QUrl::TolerantMode);
}

void SocialSignInScreen::startFacebookLogin(FacebookCompletion completion) {
  // A new value for each attempt, compared with the one in the redirect so that an answer to
  // another attempt is refused. It consists of hex digits and hyphens, which URL encoding leaves
  // unchanged, so a plain string comparison is enough.
  const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  const QUrl address = facebookDialogURL(state);
  diagnostics::line(address.toString(QUrl::FullyEncoded));
  QPointer<SocialSignInScreen> weak(this);
  auto* session = new platform::WebAuthenticationSession(
      address, QStringLiteral("fb") + Configuration::shared().facebookAppID,
      [weak, state, completion](std::optional<QUrl> url, std::optional<QString> error) {
        // An error is only logged and completion is not called. A missing address without an error
        // is passed on as nullopt, which loginWithFacebookProfile turns into an alert.
        if (error) {
          diagnostics::line(*error);
          return;
        }
        if (!url) {
          completion(std::nullopt);
          return;
        }
        if (!weak) return;
        weak->facebookSessionCompleted(url, error, state, completion);
      });
  // The anchor window is looked up when the session asks for it, not now. This and the ephemeral
  // setting are in place before start().
  session->presentationContextProvider = [weak]() -> QWidget* {
    return weak ? weak->presentationAnchorForWebAuthenticationSession() : nullptr;
  };
  session->prefersEphemeralWebBrowserSession = true;
  session->start();
}

void SocialSignInScreen::facebookSessionCompleted(const std::optional<QUrl>& callbackURL,
                                                  const std::optional<QString>& error,
                                                  const QString& state,
                                                  const FacebookCompletion& completion) {
  if (error) {
    diagnostics::line(*error);
    return;
  }
  if (!callbackURL) {
    completion(std::nullopt);
    return;
  }
  handleFacebookRedirect(*callbackURL, state, completion);
}

std::optional<SocialSignInScreen::Redirect> SocialSignInScreen::parseFacebookRedirect(
    const QString& address) {
  // The values are expected in the fragment. "page#state=S1&access_token=T1" splits into two
  // pieces and yields token T1 and state S1, in whichever order the pairs come. "page" or "page#"
  // leaves one piece and is refused.
  const QStringList pieces = address.split(u'#', Qt::SkipEmptyParts);
  if (pieces.size() != 2) return std::nullopt;
  const QStringList pairs = pieces.at(1).split(u'&', Qt::SkipEmptyParts);
  std::optional<QString> token;
  for (const QString& pair : pairs) {
    if (!pair.contains(QLatin1String("access_token="))) continue;
    const QStringList parts = pair.split(u'=', Qt::SkipEmptyParts);
    // The first pair containing the token name decides. "access_token=" has one part and
    // "access_token=a=b" has three, and both refuse the whole redirect instead of looking further.
    if (parts.size() != 2) return std::nullopt;
    token = parts.at(1);
    break;
  }
  if (!token) return std::nullopt;
  std::optional<QString> state;
  for (const QString& pair : pairs) {
    // Unlike the token, the state is cut at the first equals sign: "state=a=b" gives "a=b". The
    // name has to match exactly.
    const qsizetype equals = pair.indexOf(u'=');
    if (equals < 0 || pair.left(equals) != QLatin1String("state")) continue;
    state = pair.mid(equals + 1);
    break;
  }
  if (!state) return std::nullopt;
  return Redirect{*token, *state};
}

void SocialSignInScreen::handleFacebookRedirect(const QUrl& callbackURL, const QString& state,
                                                const FacebookCompletion& completion) {
  const auto redirect = parseFacebookRedirect(callbackURL.toString(QUrl::FullyEncoded));
  // A malformed redirect and a state from another attempt are treated alike, and the token is not
  // used in either case.
  if (!redirect || redirect->state != state) {
    diagnostics::line(QStringLiteral("Found error in Facebook Login"));
    completion(std::nullopt);
    return;
  }
  diagnostics::line(QStringLiteral("Facebook access token found"));
  QPointer<SocialSignInScreen> weak(this);
  platform::MainQueue::async([weak] {
    if (weak) weak->startLoader();
  });
  const QString token = redirect->accessToken;
  const QUrl graph(Configuration::shared().facebookGraphBaseURL +
                       QStringLiteral("/me?fields=email&access_token=") + token,
                   QUrl::TolerantMode);
  platform::HttpTransport* session = urlSession();
  const auto handle = [token, completion](const platform::HttpTransportReply& reply) {
    // Any HTTP answer counts as data, whatever its status; only a transport failure has none.
    std::optional<QByteArray> data;
    // A reply that did not end whole leaves data empty, which decodeFacebookProfile tells apart
    // from a body it cannot decode.
    if (reply.ending == platform::HttpTransportReply::Ending::whole) data = reply.body;
    // Decoding and completion are moved to the main queue because completion leads to alerts, and
    // Qt widgets may be used only on the main thread.
    platform::MainQueue::async(
        [data, token, completion] { decodeFacebookProfile(data, token, completion); });
  };
  if (!session) {
    // Without a transport an empty reply takes the same path through handle. It is queued, so
    // completion does not run inside this call.
    platform::MainQueue::async([handle] { handle({}); });
    return;
  }
  platform::HttpTransportRequest request;
  request.url = graph;
  session->send(std::move(request), handle);
}

void SocialSignInScreen::decodeFacebookProfile(const std::optional<QByteArray>& data,
                                               const QString& token,
                                               const FacebookCompletion& completion) {
  // With no data the flow stops without calling completion; a body that does not decode is
  // reported as nullopt.
  if (!data) return;
  auto decoded = decoding::decode<FacebokGraphAPIModel>(*data);
  auto* model = std::get_if<FacebokGraphAPIModel>(&decoded);
  if (!model) {
    completion(std::nullopt);
    return;
  }
  // A missing address becomes an empty string here, so that loginWithFacebookProfile can ask for
  // an e-mail address instead of reporting a general failure.
  completion(FacebookData{model->id, model->email.value_or(QString()), token});
}

void SocialSignInScreen::loginWithFacebookProfile(const std::optional<FacebookData>& data) {
  const QString failed = QStringLiteral("Error with Facebook login");
  if (!data) {
    showAlert(ooopsText(), failed, [] {});
    return;
  }
  const QString token = data->access_token.value_or(QString());
  const QString email = data->email.value_or(QString());
  // Checked before the address: without a token or an ID the log-in itself failed, and the general
  // message applies.
  if (token.isEmpty() || data->id.isEmpty()) {
    showAlert(ooopsText(), failed, [] {});
    return;
  }
  if (email.isEmpty()) {
    showAlert(ooopsText(), QStringLiteral("Required Email Address"), [] {});
    return;
  }
  sendSocialLogin({
      {QStringLiteral("email"), email},
      {QStringLiteral("social_media"), QStringLiteral("1")},
      {QStringLiteral("token"), token},
      {QStringLiteral("device_name"), macModel()},
      {QStringLiteral("profile_id"), data->id},
      {QStringLiteral("platform_unique_id"),
       CommonWS::shared().platformUniqueID().value_or(QString())},
  });
}

// --- The log-in request and the session ---------------------------------------------------

void SocialSignInScreen::sendSocialLogin(const FormFields& form) {
  // Must precede the request, since startSocialSession later passes this snapshot on with the
  // reply.
  accountBeforeSignIn = AccountFacts::stored();
  auto self = sharedAs<SocialSignInScreen>();
  // The raw body goes to handleLoginResponse for decoding, and the result reaches the derived
  // screen through the virtual socialLoginCompleted. Both callbacks hold self, so the screen lives
  // until then.
  ApiManager::shared().request(
      WebService::login, form, &CommonWS::printApiError,
      [self](const std::optional<QByteArray>& body) {
        CommonWS::shared().handleLoginResponse(
            body, [self](std::optional<BaseModel<AuthModel>> reply, bool decoded) {
              self->socialLoginCompleted(reply, decoded);
            });
      });
}

// Returns whether the session was written; callers go on to routing only when it is true.
bool SocialSignInScreen::startSocialSession(const BaseModel<AuthModel>& reply) {
  return writeSignedInSession(reply, accountBeforeSignIn);
}

void SocialSignInScreen::runStatusSyncThenRoute(const LoginReply& reply) {
  auto self = sharedAs<SocialSignInScreen>();
  // The reply is captured by value because the callback may run after the caller's reference has
  // ended. Routing starts only when the sync reports back.
  CommonWS::shared().syncURL([self, reply] { self->routeAfterLogin(reply); });
}
