#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace platform {

// The Google account sign-in client (one per process).
class GoogleSignIn {
 public:
  struct Configuration {
    QString clientID;
  };
  struct User {
    QString userID;
    QString email;
  };
  using Callback = std::function<void(std::optional<User> user, QString error)>;

  static GoogleSignIn& shared();

  // Restores the sign-in kept from an earlier run; the callback runs on the main queue.
  void restorePreviousSignIn(Callback callback);

 private:
  std::optional<User> restored_;
};

}  // namespace platform
