/*
 * Covers the address check and the first step of signing in, where nothing is sent to the server.
 * An accepted address is stored in the defaults and the password sheet follows; a refused one
 * raises an alert and leaves the sheet as it was. Cancel and the sign-up button replace the sheet,
 * so the tests fetch the controller again from the current one. The rest compares texts and the
 * links shown for each language.
 */
#include "AccountFixture.h"
#include "account/AccountSupport.h"
#include "account/PasswordViewController.h"
#include "account/SignInViewController.h"
#include "account/SignupViewController.h"

#include <QLabel>

namespace {

using namespace account_testing;

TEST(IsValidEmail, acceptsAndRefusesAsTheAddressFormSays) {
  // The longest last part that is still accepted. With one more letter, 65 in all, the address is
  // refused.
  const QString ending64(64, u'a');
  struct Case {
    QString text;
    bool valid;
  };
  // The part after the last dot takes 2 to 64 letters: "fr" passes, "o" and "o1g" do not. Spaces
  // or a line break at either end are refused, not trimmed. The form is lenient about dots in the
  // middle: "example..org" passes although "@.org" fails.
  const std::vector<Case> cases = {
      {"", false},
      {" ada@example.org", false},
      {"ada@example.org ", false},
      {"ada@example", false},
      {"ada@example.o", false},
      {"ada@example.o1g", false},
      {"ada@.org", false},
      {"adà@example.org", false},
      {"ada@example.org\n", false},
      {"ada@example.fr", true},
      {"A.d-a+b%c_d@example.org", true},
      {"ada@example..org", true},
      {"ada@mail.eu.example.org", true},
      {"ada@example." + ending64, true},
      {"ada@example." + ending64 + "a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidEmail(c.text), c.valid) << c.text.toStdString();
}

class SignIn : public AccountScreens {
 protected:
  // Looks at the sheet of the moment, so after a cancel it gives the new sheet's controller.
  std::shared_ptr<SignInViewController> screen() {
    return screenOf<SignInViewController>(logInSheet);
  }
};

TEST_F(SignIn, aRefusedAddressGivesTheAlertAndKeepsTheSheet) {
  auto signIn = screen();
  ASSERT_TRUE(signIn);
  signIn->userNameTextField->setText(QStringLiteral("ada@example"));
  click(signIn->btnSignIn);
  // Leaves time for a sheet change that must not happen.
  QTest::qWait(50);
  EXPECT_EQ(alertTexts(), QStringList{"Ooops / Email not Valid"});
  EXPECT_EQ(screen(), signIn);
  EXPECT_EQ(signIn->userNameTextField->text(), QStringLiteral("ada@example"));
  EXPECT_FALSE(defaults().stringForKey(PreferenceKey::userEmail));
  EXPECT_EQ(harness.server->requests().size(), 0u);
}

TEST_F(SignIn, anAcceptedAddressIsStoredAsTypedAndThePasswordSheetFollows) {
  auto signIn = screen();
  signIn->userNameTextField->setText(QStringLiteral("Ada.Lovelace@Example.org"));
  click(signIn->btnSignIn);
  // Closing waits for a turn of the main queue.
  EXPECT_TRUE(logInSheet);
  ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
  EXPECT_FALSE(logInSheet);
  EXPECT_EQ(window->attachedSheet(), passwordSheet->window());
  // Capitals are kept, so the address is not normalised on its way into the defaults.
  EXPECT_EQ(defaults().stringForKey(PreferenceKey::userEmail),
            QStringLiteral("Ada.Lovelace@Example.org"));
  EXPECT_EQ(harness.server->requests().size(), 0u);
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(SignIn, cancelShowsANewEmptySheetAndJoinUsTheSignUpSheet) {
  // Kept for comparison, to show that cancel builds another sheet and does not merely clear this
  // one.
  auto first = logInSheet;
  screen()->userNameTextField->setText(QStringLiteral("typed"));
  click(screen()->btnCancel);
  EXPECT_FALSE(logInSheet);
  ASSERT_TRUE(waitUntil([] { return logInSheet != nullptr; }));
  EXPECT_NE(logInSheet, first);
  EXPECT_TRUE(screen()->userNameTextField->text().isEmpty());
  // The old sheet must be gone from the window, not waiting behind the new one.
  EXPECT_EQ(window->sheets().size(), 1);

  click(screen()->btnJoinUs);
  ASSERT_TRUE(waitUntil([] { return signupSheet != nullptr; }));
  EXPECT_FALSE(logInSheet);
  EXPECT_EQ(window->attachedSheet(), signupSheet->window());
}

TEST_F(SignIn, textsAndTheEnglishLinks) {
  auto signIn = screen();
  EXPECT_EQ(signIn->lblTrevlinSignIn->text(), QStringLiteral("TREVLIN Sign In"));
  EXPECT_EQ(signIn->btnSignIn->text(), QStringLiteral("Continue"));
  EXPECT_EQ(signIn->userNameTextField->placeholderText(), QStringLiteral("Enter Email"));
  EXPECT_EQ(signIn->btnFrenchPrivacy->text(), QStringLiteral("politique de confidentialité"));
  EXPECT_TRUE(signIn->btnTerms->font().underline());
  // Both sets of links exist in either language; hiding one stack makes the choice.
  EXPECT_TRUE(signIn->FrenchStackView->isHidden());
  EXPECT_FALSE(signIn->EnglishStackView->isHidden());
  EXPECT_TRUE(signIn->loader->isHidden());
  EXPECT_DOUBLE_EQ(signIn->lblTrevlinSignIn->font().pointSizeF(), 18);
}

class FrenchSignIn : public AccountScreens {
 protected:
  // No defaults are preset; just the language differs from the other fixture.
  FrenchSignIn() : AccountScreens({}, QStringLiteral("fr")) {}
};

TEST_F(FrenchSignIn, onlyTheFrenchLinksShow) {
  auto signIn = screenOf<SignInViewController>(logInSheet);
  EXPECT_TRUE(signIn->EnglishStackView->isHidden());
  EXPECT_FALSE(signIn->FrenchStackView->isHidden());
}

}  // namespace
