/*
 * Covers the second step of signing in, from the password sheet to the home screen or back to an
 * earlier sheet. The fixture passes the e-mail step through the real sign-in sheet, so the address
 * travels to the password sheet through the stored defaults. Replies come either from the server's
 * own account check or from a reply queued beforehand for the same endpoint. The tests then
 * compare what is left in the sheets, the defaults, the keychain and the printed output.
 */
#include "AccountFixture.h"
#include "account/PasswordViewController.h"
#include "account/ResetPasswordViewController.h"
#include "account/SignInViewController.h"

namespace {

using namespace account_testing;

// The sign-in sheet's e-mail step done; the password sheet is shown.
class PasswordStep : public AccountScreens {
 protected:
  void SetUp() override {
    AccountScreens::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
    // checked here before the sheets are used.
    if (HasFatalFailure()) return;
    account = harness.server->addAccount(QStringLiteral("ada@example.org"),
                                         QStringLiteral("s3cret pass"));
    auto signIn = screenOf<SignInViewController>(logInSheet);
    signIn->userNameTextField->setText(QStringLiteral("ada@example.org"));
    click(signIn->btnSignIn);
    // The password sheet appears some turns after the click, so its controller cannot be fetched
    // straight away.
    ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
    screen = screenOf<PasswordViewController>(passwordSheet);
    ASSERT_TRUE(screen);
  }
  // Returns right after the click, before a reply has been handled. Each test waits for the
  // outcome it expects.
  void signIn(const QString& password) {
    screen->passwordTF->setText(password);
    click(screen->btnSignIn);
  }
  DevServer::Account account;
  std::shared_ptr<PasswordViewController> screen;
};

TEST_F(PasswordStep, theRightPasswordStartsTheSessionAndShowsTheHomeScreen) {
  ::testing::internal::CaptureStdout();
  signIn(QStringLiteral("s3cret pass"));
  // The button goes off within the click itself, so a second click cannot send another login while
  // the first is under way.
  EXPECT_FALSE(screen->btnSignIn->isEnabled());
  ASSERT_TRUE(waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }));
  const std::string output = ::testing::internal::GetCapturedStdout();

  const auto logins = harness.server->requestsTo("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].field("email"), QStringLiteral("ada@example.org"));
  EXPECT_EQ(logins[0].field("password"), QStringLiteral("s3cret pass"));
  EXPECT_EQ(logins[0].field("social_media"), QStringLiteral("0"));
  EXPECT_TRUE(logins[0].field("platform_unique_id"));
  EXPECT_EQ(requestsTo("sync-url"), 1u);

  EXPECT_FALSE(passwordSheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  // Equal minimum and maximum sizes fix the window at 800 by 500.
  EXPECT_EQ(window->minimumSize(), QSize(800, 500));
  EXPECT_EQ(window->maximumSize(), QSize(800, 500));
  EXPECT_EQ(window->titleVisibility(), platform::Window::TitleVisibility::hidden);
  EXPECT_TRUE(window->titlebarAppearsTransparent());
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinEnable));
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::userID), account.id);
  const auto token = platform::Keychain::read(KeychainItem::loginToken);
  ASSERT_TRUE(token);
  // Having some token in the keychain is not enough: the server must know it as the session it
  // opened.
  EXPECT_TRUE(harness.server->isSessionLive(token->toUtf8()));
  EXPECT_NE(output.find("Model Response - "), std::string::npos);
  EXPECT_NE(output.find("Is Success - true"), std::string::npos);
  // The model response is printed, yet neither the password nor the token may show up in it.
  EXPECT_EQ(output.find("s3cret pass"), std::string::npos);
  EXPECT_EQ(output.find(token->toStdString()), std::string::npos);
}

TEST_F(PasswordStep, aWrongPasswordAlertsAndOKBringsBackTheSignInSheet) {
  signIn(QStringLiteral("wrong"));
  ASSERT_TRUE(waitUntil([] { return logInSheet != nullptr; }));
  // Checked after the sign-in sheet is back, so one entry means that the whole way there raised a
  // single alert.
  ASSERT_EQ(platform::Alert::history().size(), 1);
  EXPECT_EQ(platform::Alert::history()[0].messageText, QStringLiteral("Ooops"));
  EXPECT_FALSE(platform::Alert::history()[0].informativeText.isEmpty());
  EXPECT_FALSE(passwordSheet);
  EXPECT_TRUE(screen->btnSignIn->isEnabled() || !screen->btnSignIn);
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::loginToken));
  EXPECT_NE(mainContentClass(window), "SplitViewController");
}

TEST_F(PasswordStep, anUndecodableReplyEnablesSignInAgainAndKeepsTheSheet) {
  // The queued reply answers the next login in place of the account check, so the right password
  // makes no difference here.
  harness.server->queueReply("login", undecodable());
  ::testing::internal::CaptureStdout();
  signIn(QStringLiteral("s3cret pass"));
  // The click disabled the button, so its coming back marks the end of the failed attempt.
  ASSERT_TRUE(waitUntil([this] { return screen->btnSignIn->isEnabled(); }));
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Error while decoding the model response"), std::string::npos);
  EXPECT_EQ(window->attachedSheet(), passwordSheet->window());
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
}

// The PIN takes effect in two stages: the login reply turns it on, and it counts as set once the
// sync is through. The sync reply is held back 300 ms so that the state between the two can be
// seen after the password sheet has closed.
TEST_F(PasswordStep, anAccountWithAPinEnablesItAndSetsItAfterTheSync) {
  json data = userRecord();
  data["pin_protection"] = {{"id", 1},    {"user_id", 42},        {"pin", 123456},
                            {"time", 12}, {"created_at", "2024"}, {"updated_at", "2024"}};
  harness.server->queueReply("login", envelope(true, data));
  // The sync reply says nothing of a PIN.
  harness.server->queueReply("sync-url",
                             envelope(true, json::object({{"user_id", 42}})).delayed(300));
  // The password is arbitrary because the login reply is already queued.
  signIn(QStringLiteral("any"));
  ASSERT_TRUE(waitUntil([] { return passwordSheet == nullptr; }));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinEnable));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinSeted)) << "not before the sync";
  ASSERT_TRUE(waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_EQ(platform::Keychain::read(KeychainItem::loginToken),
            QStringLiteral("scripted-session-token"));
}

TEST_F(PasswordStep, anAcceptedReplyWithoutDataSignsInWithoutSyncOrHomeScreen) {
  // An older token is planted so that its removal shows. An accepted login that brings no data
  // must not leave the previous session's token behind.
  platform::Keychain::write(KeychainItem::loginToken, QStringLiteral("stale"));
  harness.server->queueReply("login", envelope(true, std::nullopt));
  signIn(QStringLiteral("any"));
  ASSERT_TRUE(waitUntil([] { return passwordSheet == nullptr; }));
  // Gives a stray sync or home screen time to turn up before their absence is checked.
  QTest::qWait(200);
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  // The key must be absent altogether. Reading it as an integer would give 0 and hide the
  // difference.
  EXPECT_FALSE(defaults().object(PreferenceKey::userID).isValid());
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::loginToken));
  EXPECT_EQ(requestsTo("sync-url"), 0u);
  EXPECT_NE(mainContentClass(window), "SplitViewController");
}

TEST_F(PasswordStep, withoutAStoredAddressNothingIsSentAndTheSignInSheetReturns) {
  // The address typed in the first step reaches this sheet through the defaults, so removing it
  // leaves the login without one.
  defaults().removeObject(PreferenceKey::userEmail);
  signIn(QStringLiteral("any"));
  EXPECT_FALSE(passwordSheet);
  ASSERT_TRUE(waitUntil([] { return logInSheet != nullptr; }));
  EXPECT_EQ(requestsTo("login"), 0u);
}

TEST_F(PasswordStep, forgotClosesThisSheetFirstAndCancelGoesBack) {
  click(screen->btnForget);
  EXPECT_FALSE(passwordSheet);
  ASSERT_TRUE(waitUntil([] { return resetPasswordSheet != nullptr; }));
  EXPECT_EQ(window->sheets().size(), 1);

  // Puts the password sheet back by hand, so that the second way into the reset sheet starts from
  // the same place.
  CommmonFunction::shared().closeSheet(resetPasswordSheet);
  CommmonFunction::shared().showPasswordWindow();
  ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
  auto again = screenOf<PasswordViewController>(passwordSheet);
  // Called directly with no sender, the action leaves its own sheet open, unlike the click above,
  // which closed it first.
  again->forgotPWAction(nullptr);
  ASSERT_TRUE(waitUntil([] { return resetPasswordSheet != nullptr; }));
  // The password sheet stays attached; the reset sheet waits behind it.
  EXPECT_EQ(window->attachedSheet(), passwordSheet->window());

  click(again->btnCancel);
  // Cancel is disabled at once, while the sign-in sheet arrives later.
  EXPECT_FALSE(again->btnCancel->isEnabled());
  ASSERT_TRUE(waitUntil([] { return logInSheet != nullptr; }));
}

}  // namespace
