#pragma once

#include "AccountFixture.h"
#include "account/SignInViewController.h"
#include "account/SignupViewController.h"

namespace account_testing {

// Signed out before (so "isLoggedOut" is true); the sign-up sheet is shown from Join Us.
class SignupScreen : public AccountScreens {
 protected:
  SignupScreen() : AccountScreens({{PreferenceKey::isLoggedOut, true}}) {}
  void SetUp() override {
    AccountScreens::SetUp();
    if (HasFatalFailure()) return;
    click(screenOf<SignInViewController>(logInSheet)->btnJoinUs);
    ASSERT_TRUE(waitUntil([] { return signupSheet != nullptr; }));
    screen = screenOf<SignupViewController>(signupSheet);
    ASSERT_TRUE(screen);
  }

  std::shared_ptr<SignupViewController> screen;
};

}  // namespace account_testing
