/*
 * Fills in the sign-up form, presses its buttons and checks three things against each other: the
 * requests the local server received, the sheet or screen now showing, and what was stored in the
 * preferences and keychain. The fixture has already opened the sheet in a signed-out state. Tests
 * that need a special answer queue it before pressing Continue, because that press sends the
 * request. Depending on the reply, the form gives way to the home screen, stays up with an alert,
 * or is replaced by the password sheet.
 */
#include "SignupFixture.h"
#include "common/MacModel.h"

namespace {

using namespace account_testing;

class Signup : public SignupScreen {
 protected:
  // Leaves the device name alone, so it keeps its preset value unless a test changes it.
  void fill(const QString& email, const QString& password, const QString& confirmation) {
    screen->emailTF->setText(email);
    screen->passwordTF->setText(password);
    screen->confirmPasswordTF->setText(confirmation);
  }
};

TEST_F(Signup, aNewAccountSignsInAndShowsTheHomeScreenAtOnce) {
  EXPECT_EQ(screen->deviceNameTF->text(), macModel());
  screen->deviceNameTF->setText(QStringLiteral("Ada's Mac"));
  // The two passwords differ, yet one request is expected, carrying the first of them.
  fill(QStringLiteral("new@example.org"), QStringLiteral("pw one"), QStringLiteral("differs"));
  click(screen->btnContinue);
  // Checked straight after the click, while the request is still under way.
  EXPECT_FALSE(screen->btnContinue->isEnabled());
  ASSERT_TRUE(waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }));

  const auto signups = harness.server->requestsTo("signup");
  // Must stop the test on failure, since signups[0] is read below.
  ASSERT_EQ(signups.size(), 1u);
  EXPECT_EQ(signups[0].field("email"), QStringLiteral("new@example.org"));
  EXPECT_EQ(signups[0].field("password"), QStringLiteral("pw one"));
  EXPECT_EQ(signups[0].field("device_name"), QStringLiteral("Ada's Mac"));
  EXPECT_EQ(signups[0].field("social_media"), QStringLiteral("0"));
  EXPECT_EQ(signups[0].field("profile_id"), QStringLiteral("0"));
  EXPECT_FALSE(signupSheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(window->minimumSize(), QSize(800, 500));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  // A new account is signed in: the next launch asks its PIN at start like any other.
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  const auto token = platform::Keychain::read(KeychainItem::loginToken);
  ASSERT_TRUE(token);
  EXPECT_TRUE(harness.server->isSessionLive(token->toUtf8()));
  // The sync may follow the home screen a little later, hence the wait.
  EXPECT_TRUE(waitUntil([this] { return requestsTo("sync-url") == 1; }));
}

TEST_F(Signup, aRefusedAddressSendsNothingAndContinueWorksAgain) {
  fill(QStringLiteral("new@example"), QStringLiteral("pw"), QStringLiteral("pw"));
  click(screen->btnContinue);
  // No wait is needed: the address is judged within the click, before any request.
  EXPECT_EQ(alertTexts(), QStringList{"Ooops / Email not Valid"});
  EXPECT_TRUE(screen->btnContinue->isEnabled());
  // Gives a request sent by mistake time to arrive; without the pause, a count of 0 would prove
  // little.
  QTest::qWait(50);
  EXPECT_EQ(requestsTo("signup"), 0u);
}

TEST_F(Signup, aRefusedSignUpAlertsWithTheServersMessageAndKeepsTheForm) {
  harness.server->queueReply("signup",
                             envelope(false, std::nullopt, "The email has already been taken."));
  fill(QStringLiteral("new@example.org"), QStringLiteral("pw"), QStringLiteral("pw"));
  click(screen->btnContinue);
  // Continue is disabled by the click and enabled again once the reply is handled. If the click
  // left it enabled, this wait would end before the reply.
  ASSERT_TRUE(waitUntil([this] { return screen->btnContinue->isEnabled(); }));
  EXPECT_EQ(alertTexts(), QStringList{"Ooops / The email has already been taken."});
  EXPECT_EQ(window->attachedSheet(), signupSheet->window());
  EXPECT_EQ(screen->emailTF->text(), QStringLiteral("new@example.org"));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
}

TEST_F(Signup, anUndecodableReplyLeadsToThePasswordSheet) {
  harness.server->queueReply("signup", undecodable());
  fill(QStringLiteral("new@example.org"), QStringLiteral("pw"), QStringLiteral("pw"));
  click(screen->btnContinue);
  ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
  EXPECT_FALSE(signupSheet);
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
}

TEST_F(Signup, anAcceptedReplyWithoutDataStillShowsTheHomeScreen) {
  // Planted so that the missing token at the end shows a removal, and not merely that nothing was
  // written.
  platform::Keychain::write(KeychainItem::loginToken, QStringLiteral("stale"));
  harness.server->queueReply("signup", envelope(true, std::nullopt));
  fill(QStringLiteral("new@example.org"), QStringLiteral("pw"), QStringLiteral("pw"));
  click(screen->btnContinue);
  ASSERT_TRUE(waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  // The reply carried no user, so the preferences say signed in while no user ID is stored.
  EXPECT_FALSE(defaults().object(PreferenceKey::userID).isValid());
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::loginToken));
}

TEST_F(Signup, loginAndCancelGoBackToANewSignInSheet) {
  click(screen->btnLogin);
  EXPECT_FALSE(signupSheet);
  ASSERT_TRUE(waitUntil([] { return logInSheet != nullptr; }));
  // Exactly one sheet: the sign-in sheet takes the place of the sign-up sheet and isn't stacked on
  // it.
  EXPECT_EQ(window->sheets().size(), 1);
}

}  // namespace
