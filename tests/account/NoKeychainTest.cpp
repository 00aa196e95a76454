// Signing in on a session whose D-Bus has no Secret Service: the token cannot be kept, so the
// sign-in says so and leaves the user signed out.

#include "AccountFixture.h"
#include "account/PasswordViewController.h"
#include "account/SignInViewController.h"

namespace {

using namespace account_testing;

// Points this process at a bus where nobody answers, before the keychain is first asked.
struct WithoutSecretService {
  WithoutSecretService() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trevlin-no-bus");
  }
};

class SignInWithoutKeychain : private WithoutSecretService, public AccountScreens {};

TEST_F(SignInWithoutKeychain, alertsAndStoresNoSignedInState) {
  const auto account = harness.server->addAccount("ada@example.org", "s3cret pass");
  auto signIn = screenOf<SignInViewController>(logInSheet);
  signIn->userNameTextField->setText("ada@example.org");
  click(signIn->btnSignIn);
  ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
  auto password = screenOf<PasswordViewController>(passwordSheet);
  password->passwordTF->setText("s3cret pass");
  click(password->btnSignIn);
  ASSERT_TRUE(waitUntil([this] { return requestsTo("login") == 1; }));
  ASSERT_TRUE(waitUntil([] { return !platform::Alert::history().isEmpty(); }));

  EXPECT_EQ(
      alertTexts(),
      QStringList{"Ooops / Your session could not be kept in the keychain. Please try again."});
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::loginToken));
  // Still signed out: the sign-in sheet is back over the launch screen, and nothing went on.
  ASSERT_TRUE(
      waitUntil([this] { return logInSheet && window->attachedSheet() == logInSheet->window(); }));
  QTest::qWait(300);
  EXPECT_EQ(mainContentClass(window), "ViewController");
  EXPECT_EQ(requestsTo("sync-url"), 0u);
}

}  // namespace
