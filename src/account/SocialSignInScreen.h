#pragma once

#include "account/AccountModels.h"
#include "account/AccountSupport.h"
#include "account/FacebookModels.h"
#include "platform/GoogleSignIn.h"
#include "platform/Storyboard.h"
#include "platform/ViewController.h"
#include "service/BaseModel.h"
#include "service/FormEncoding.h"

#include <QPointer>
#include <QProgressBar>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class AppDelegate;

// What the sign-in and sign-up screens share: the Google sign-in and the Facebook login that
// both carry, ending in the service's log-in request. Each screen judges the reply in its own
// socialLoginCompleted and closes its sheet in its own routeAfterLogin.
class SocialSignInScreen : public platform::ViewController {
  Q_OBJECT

 public:
  using FacebookCompletion = std::function<void(std::optional<FacebookData>)>;
  using LoginReply = std::optional<BaseModel<AuthModel>>;

  SocialSignInScreen();

  QPointer<AppDelegate> appDel;
  std::shared_ptr<platform::Storyboard> initialStoryBoard;
  QPointer<QProgressBar> loader;

  void startLoader();

  // Google sign-in.
  void startGoogleSignIn();
  void googleLoginCompleted(const std::optional<platform::GoogleSignIn::User>& user,
                            const QString& error);

  // Facebook login.
  void startFacebookLogin(FacebookCompletion completion);
  // The dialog's address for one attempt.
  static QUrl facebookDialogURL(const QString& state);
  void facebookSessionCompleted(const std::optional<QUrl>& callbackURL,
                                const std::optional<QString>& error, const QString& state,
                                const FacebookCompletion& completion);
  void handleFacebookRedirect(const QUrl& callbackURL, const QString& state,
                              const FacebookCompletion& completion);
  static void decodeFacebookProfile(const std::optional<QByteArray>& data, const QString& token,
                                    const FacebookCompletion& completion);
  void loginWithFacebookProfile(const std::optional<FacebookData>& data);

  // The presentation anchor of the web authentication session: the window of this screen.
  QWidget* presentationAnchorForWebAuthenticationSession() const;

  // The completion of the social log-in request, and the routing after the status sync.
  virtual void socialLoginCompleted(const LoginReply& reply, bool decoded) = 0;
  virtual void routeAfterLogin(const LoginReply& reply) = 0;

  // The values a redirect carries, or nothing when it is not usable.
  struct Redirect {
    QString accessToken;
    QString state;
  };
  static std::optional<Redirect> parseFacebookRedirect(const QString& address);

 protected:
  void sendSocialLogin(const FormFields& form);
  // The account preferences as they stood when the screen's sign-in (or sign-up) request was
  // sent: what a sign-in whose session cannot be kept leaves.
  AccountFacts accountBeforeSignIn = AccountFacts::stored();
  // The social session start shared by both screens (steps before the status sync); false when
  // the session could not be kept.
  bool startSocialSession(const BaseModel<AuthModel>& reply);
  void runStatusSyncThenRoute(const LoginReply& reply);
};
