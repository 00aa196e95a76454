// Signing in on a session whose D-Bus has no Secret Service: the token cannot be kept, so the
// sign-in says so, leaves the user signed out and keeps nothing of the account that the reply
// carried. By e-mail and password, Google, Facebook and sign-up.

#include "AccountFixture.h"
#include "account/PasswordViewController.h"
#include "account/SignInViewController.h"
#include "account/SignupViewController.h"

namespace {

using namespace account_testing;

// Points this process at a bus where nobody answers, before the keychain is first asked.
struct WithoutSecretService {
  WithoutSecretService() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trevlin-no-bus");
  }
};

enum class Way { password, google, facebook, signUp };

struct KeychainCase {
  const char* name;
  Way way;
};

void PrintTo(const KeychainCase& c, std::ostream* os) { *os << c.name; }

class SignInWithoutKeychain : private WithoutSecretService,
                              public AccountScreens,
                              public ::testing::WithParamInterface<KeychainCase> {};

TEST_P(SignInWithoutKeychain, alertsAndStoresNothingOfTheAccount) {
  const KeychainCase& c = GetParam();
  // The reply's account differs from the address typed, so what it would store shows.
  harness.server->queueReply(c.way == Way::signUp ? "signup" : "login",
                             envelope(true, userRecord(42, "reply.ada@example.org")));
  auto signIn = screenOf<SignInViewController>(logInSheet);
  switch (c.way) {
    case Way::password: {
      signIn->userNameTextField->setText("ada@example.org");
      click(signIn->btnSignIn);
      ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
      auto password = screenOf<PasswordViewController>(passwordSheet);
      password->passwordTF->setText("s3cret pass");
      click(password->btnSignIn);
      break;
    }
    case Way::google:
      providerAnswers(*signIn, Provider::google);
      break;
    case Way::facebook:
      providerAnswers(*signIn, Provider::facebook);
      break;
    case Way::signUp: {
      click(signIn->btnJoinUs);
      ASSERT_TRUE(waitUntil([] { return signupSheet != nullptr; }));
      auto signUp = screenOf<SignupViewController>(signupSheet);
      signUp->emailTF->setText("ada@example.org");
      signUp->passwordTF->setText("s3cret pass");
      click(signUp->btnContinue);
      break;
    }
  }
  ASSERT_TRUE(waitUntil([] { return !platform::Alert::history().isEmpty(); }));
  // A status sync of the launch may still be on its way in a slow build; none may follow.
  const size_t syncsAtTheAlert = requestsTo("sync-url");

  EXPECT_EQ(
      alertTexts(),
      QStringList{"Ooops / Your session could not be kept in the keychain. Please try again."});
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::loginToken));
  for (const QString& key :
       {PreferenceKey::userID, PreferenceKey::userDevice, PreferenceKey::userName})
    EXPECT_FALSE(defaults().object(key).isValid()) << key.toStdString();
  // Only the address typed in the sign-in sheet's e-mail step, which it stored before.
  EXPECT_EQ(defaults().object(PreferenceKey::userEmail),
            c.way == Way::password ? QVariant("ada@example.org") : QVariant());
  QTest::qWait(300);
  EXPECT_EQ(mainContentClass(window), "ViewController");
  EXPECT_EQ(requestsTo("sync-url"), syncsAtTheAlert) << "nothing went on";
  if (c.way == Way::password) {
    // Still signed out: the sign-in sheet is back over the launch screen.
    ASSERT_TRUE(logInSheet);
    EXPECT_EQ(window->attachedSheet(), logInSheet->window());
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SignInWithoutKeychain,
                         ::testing::Values(KeychainCase{"password", Way::password},
                                           KeychainCase{"google", Way::google},
                                           KeychainCase{"facebook", Way::facebook},
                                           KeychainCase{"signUp", Way::signUp}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
