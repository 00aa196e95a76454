// The OAuth module: Qt Network Authorization's authorisation code flow with PKCE, for
// platform/GoogleSignIn.cpp, which loads it with the first sign-in.

#include "platform/OAuthFlowBackend.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QtPlugin>

namespace {

// A SHA-256 digest is 32 bytes, which Base64 turns into 44 characters ending in one "="; dropping
// that leaves 43. The server derives the same text from the verifier, so the URL-safe alphabet and
// the missing padding both have to stay.
QByteArray codeChallenge(const QByteArray& verifier) {
  return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

class CodeFlow final : public platform::OAuthFlow {
 public:
  CodeFlow(const platform::OAuthFlowSettings& settings, platform::OAuthFlowEvents events)
      : events_(std::move(events)) {
    oauth_.setNetworkAccessManager(&network_);
    oauth_.setAuthorizationUrl(settings.authorizationURL);
    oauth_.setAccessTokenUrl(settings.tokenURL);
    oauth_.setClientIdentifier(settings.clientID);
    oauth_.setScope(settings.scope);
    // Port 0 lets the system pick a free port on the loopback address. The flow is the handler's
    // parent and deletes it.
    replyHandler_ = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, &oauth_);
    oauth_.setReplyHandler(replyHandler_);
    // Copied into the lambda, which runs long after the constructor's reference to the settings
    // may have ended. Both stages must use this one verifier.
    const QByteArray verifier = settings.verifier;
    oauth_.setModifyParametersFunction(
        [verifier](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
          // The browser's address carries only the hash; the verifier itself goes out with the
          // token request, proving that both come from the same program.
          if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->insert(QStringLiteral("code_challenge"), codeChallenge(verifier));
            parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
          } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            parameters->insert(QStringLiteral("code_verifier"), verifier);
          }
        });
    QObject::connect(&oauth_, &QAbstractOAuth::authorizeWithBrowser, &oauth_,
                     [this](const QUrl& url) { events_.authorize(url); });
    // An error without a description is reported by its code, such as "access_denied".
    QObject::connect(&oauth_, &QAbstractOAuth2::error, &oauth_,
                     [this](const QString& error, const QString& description, const QUrl&) {
                       events_.refused(description.isEmpty() ? error : description);
                     });
    // Falling back to NotAuthenticated counts as stopped only with no token held and the reply
    // handler no longer listening; while it listens, the browser's answer may still come.
    QObject::connect(&oauth_, &QAbstractOAuth::statusChanged, &oauth_,
                     [this](QAbstractOAuth::Status status) {
                       if (status == QAbstractOAuth::Status::NotAuthenticated &&
                           oauth_.token().isEmpty() && !replyHandler_->isListening())
                         events_.stopped();
                     });
    QObject::connect(&oauth_, &QAbstractOAuth::granted, &oauth_,
                     [this] { events_.granted(oauth_.token()); });
  }

  // Returns before the user has answered; the outcome arrives through the events.
  void grant() override { oauth_.grant(); }

 private:
  // Declared before the flow so that it outlives the flow's connections, whose lambdas use it.
  platform::OAuthFlowEvents events_;
  QNetworkAccessManager network_;  // made before the flow, and destroyed after it
  QOAuth2AuthorizationCodeFlow oauth_;
  QOAuthHttpServerReplyHandler* replyHandler_ = nullptr;
};

}  // namespace

class TrevlinOAuthFlowModule : public QObject, public platform::OAuthFlowModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TrevlinOAuthFlowModule_iid)
  Q_INTERFACES(platform::OAuthFlowModule)

 public:
  std::unique_ptr<platform::OAuthFlow> createFlow(const platform::OAuthFlowSettings& settings,
                                                  platform::OAuthFlowEvents events) override {
    return std::make_unique<CodeFlow>(settings, std::move(events));
  }
};

#include "OAuthFlowModule.moc"
