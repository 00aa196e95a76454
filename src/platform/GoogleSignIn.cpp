#include "platform/GoogleSignIn.h"

#include "platform/MainQueue.h"

namespace platform {

GoogleSignIn& GoogleSignIn::shared() {
  static GoogleSignIn client;
  return client;
}

void GoogleSignIn::restorePreviousSignIn(Callback callback) {
  // No Google sign-in is kept between runs yet, so there is never a previous one.
  MainQueue::async([callback = std::move(callback)] {
    callback(std::nullopt, QStringLiteral("no previous sign-in"));
  });
}

}  // namespace platform
