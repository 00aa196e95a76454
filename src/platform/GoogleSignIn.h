#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace platform {

// The Google account sign-in client (one per process): OAuth 2.0 with PKCE and a loopback
// redirect, then the OpenID Connect user-info endpoint. The sign-in page is shown in a web
// view over the given window. Callbacks run on the main thread, once.
class GoogleSignIn {
 public:
  struct Configuration {
    Configuration(QString identifier = {}) : clientID(std::move(identifier)) {}  // NOLINT
    QString clientID;
    // Google's authorisation, token and OpenID Connect user-info addresses.
    QString authorizationURL;
    QString tokenURL;
    QString userInfoURL;
  };
  struct Profile {
    QString email;
    QString name;
    std::optional<QString> givenName;
    std::optional<QString> familyName;
    std::optional<QUrl> picture;
    // The picture's address for a square of that many pixels; nothing without a picture.
    std::optional<QUrl> imageURL(int dimension) const;
  };
  struct User {
    std::optional<QString> userID;
    QString accessToken;
    std::optional<Profile> profile;
  };
  using Callback = std::function<void(std::optional<User> user, QString error)>;
  // Shows the authorisation page; the default shows it in a web view window over `presenting`.
  // Tests may put another browser in its place.
  using AuthorizationPresenter = std::function<void(const QUrl& url, QWidget* presenting)>;

  static GoogleSignIn& shared();

  // Restores the sign-in kept from an earlier run of this process's client; the callback runs
  // on the main queue. Nothing is kept on disk, so a new process has no previous sign-in.
  void restorePreviousSignIn(Callback callback);

  // An interactive sign-in. A new one replaces one under way, which then ends with an error.
  void signIn(const Configuration& configuration, QWidget* presenting, Callback callback);

  void setAuthorizationPresenter(AuthorizationPresenter presenter);

  ~GoogleSignIn();

 private:
  GoogleSignIn();
  struct Flow;
  std::unique_ptr<Flow> flow_;
  std::optional<User> current_;
  AuthorizationPresenter presenter_;
  void finish(std::optional<User> user, const QString& error);
};

}  // namespace platform
