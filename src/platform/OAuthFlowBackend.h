#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// The seam between the Google sign-in client (platform/GoogleSignIn.cpp) and the module that
// runs the OAuth 2.0 authorisation code flow (platform/oauth/), loaded with the first sign-in.
// Header only, as for the web engine: the module calls nothing of the program.

namespace platform {

struct OAuthFlowSettings {
  QUrl authorizationURL;
  QUrl tokenURL;
  QString clientID;
  QString scope;
  // The PKCE code verifier; the challenge sent is its SHA-256 (method "S256").
  QByteArray verifier;
};

// What the flow tells the sign-in client, on the main thread.
struct OAuthFlowEvents {
  // The authorisation page to show.
  std::function<void(const QUrl& url)> authorize;
  std::function<void(const QString& token)> granted;
  // The service refused: its description of the error, else the error's code.
  std::function<void(const QString& error)> refused;
  // The flow stopped with no token and no longer waits for the redirect.
  std::function<void()> stopped;
};

// One flow: a loopback redirect listener on 127.0.0.1, then the token request (on a network
// manager of the flow's own).
class OAuthFlow {
 public:
  virtual ~OAuthFlow() = default;
  virtual void grant() = 0;
};

class OAuthFlowModule {
 public:
  virtual ~OAuthFlowModule() = default;
  virtual std::unique_ptr<OAuthFlow> createFlow(const OAuthFlowSettings& settings,
                                                OAuthFlowEvents events) = 0;
};

}  // namespace platform

#define TrevlinOAuthFlowModule_iid "org.trevlin.OAuthFlowModule/1.0"
Q_DECLARE_INTERFACE(platform::OAuthFlowModule, TrevlinOAuthFlowModule_iid)
