// A sign-in whose sheet is cancelled while the service's reply is on its way: the Cancel shows
// a new sign-in sheet, and the successful reply then shows the home screen with no account
// sheet left over it. By Google and Facebook from the sign-in and sign-up sheets, and by e-mail
// from the password and sign-up sheets.

#include "AccountFixture.h"
#include "account/PasswordViewController.h"
#include "account/SignInViewController.h"
#include "account/SignupViewController.h"

namespace {

using namespace account_testing;

enum class Screen { signIn, signUp };
enum class Dismissal { cancel, frame };

struct RaceCase {
  const char* name;
  Screen screen;
  std::optional<Provider> provider;  // none: by e-mail and password
  Dismissal dismissal;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class SocialSignInRace : public AccountScreens, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(SocialSignInRace, theHomeScreenComesWithoutTheSheetShownAfterTheCancel) {
  const RaceCase& c = GetParam();
  // The session of the scripted reply is one the service knows, so the status sync after it
  // goes through.
  harness.server->addAccount("ada@example.org", "s3cret pass", "scripted-session-token");
  const bool signsUp = c.screen == Screen::signUp && !c.provider;
  harness.server->queueReply(signsUp ? "signup" : "login",
                             envelope(true, userRecord()).delayed(600));

  // The sheet that sends the request, and its Cancel.
  platform::WindowControllerPtr sheet;
  QAbstractButton* cancel = nullptr;
  auto signIn = screenOf<SignInViewController>(logInSheet);
  if (c.screen == Screen::signUp) {
    click(signIn->btnJoinUs);
    ASSERT_TRUE(waitUntil([] { return signupSheet != nullptr; }));
    sheet = signupSheet;
    auto signUp = screenOf<SignupViewController>(signupSheet);
    cancel = signUp->btnCancel;
    ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() == sheet->window(); }));
    if (c.provider) {
      providerAnswers(*signUp, *c.provider);
    } else {
      signUp->emailTF->setText("ada@example.org");
      signUp->passwordTF->setText("s3cret pass");
      click(signUp->btnContinue);
    }
  } else if (!c.provider) {
    signIn->userNameTextField->setText("ada@example.org");
    click(signIn->btnSignIn);
    ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
    sheet = passwordSheet;
    auto password = screenOf<PasswordViewController>(passwordSheet);
    cancel = password->btnCancel;
    ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() == sheet->window(); }));
    password->passwordTF->setText("s3cret pass");
    click(password->btnSignIn);
  } else {
    sheet = logInSheet;
    cancel = signIn->btnCancel;
    providerAnswers(*signIn, *c.provider);
  }
  ASSERT_TRUE(waitUntil([&] { return requestsTo(signsUp ? "signup" : "login") == 1; }));

  // The reply is still on its way: the sheet goes, and a new sign-in sheet comes.
  if (c.dismissal == Dismissal::frame) {
    ASSERT_TRUE(closeByFrame(sheet->window()));
  } else {
    click(cancel);
  }
  ASSERT_TRUE(waitUntil([&] {
    return logInSheet && logInSheet != sheet && window->attachedSheet() == logInSheet->window();
  }));
  EXPECT_NE(mainContentClass(window), "SplitViewController") << "the reply came too early";

  ASSERT_TRUE(waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }));
  QTest::qWait(50);
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_TRUE(window->sheets().isEmpty());
  EXPECT_FALSE(logInSheet);
  EXPECT_FALSE(signupSheet);
  EXPECT_FALSE(passwordSheet);
}

INSTANTIATE_TEST_SUITE_P(
    Races, SocialSignInRace,
    ::testing::Values(
        RaceCase{"signInGoogleCancel", Screen::signIn, Provider::google, Dismissal::cancel},
        RaceCase{"signInFacebookCancel", Screen::signIn, Provider::facebook, Dismissal::cancel},
        RaceCase{"signInGoogleFrame", Screen::signIn, Provider::google, Dismissal::frame},
        RaceCase{"signUpGoogleCancel", Screen::signUp, Provider::google, Dismissal::cancel},
        RaceCase{"signUpFacebookFrame", Screen::signUp, Provider::facebook, Dismissal::frame},
        RaceCase{"passwordCancel", Screen::signIn, std::nullopt, Dismissal::cancel},
        RaceCase{"signUpByEmailCancel", Screen::signUp, std::nullopt, Dismissal::cancel}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
