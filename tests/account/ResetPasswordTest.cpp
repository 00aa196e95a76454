/*
 * Drives the reset-password sheet through its two buttons against the local server, with an e-mail
 * address stored and nobody signed in. The fixture swaps the launch's sign-in sheet for the reset
 * sheet; a test then scripts the reply if it needs one, clicks, and checks sheets, requests and
 * alerts. The reply has to be queued before the click, since the click sends the request.
 */
#include "AccountFixture.h"
#include "account/PasswordViewController.h"
#include "account/ResetPasswordViewController.h"

namespace {

using namespace account_testing;

class ResetPassword : public AccountScreens {
 protected:
  ResetPassword()
      : AccountScreens({{PreferenceKey::userEmail, QStringLiteral("ada@example.org")}}) {}
  void SetUp() override {
    AccountScreens::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // steps below would run with no sign-in sheet or window.
    if (HasFatalFailure()) return;
    CommmonFunction::shared().closeSheet(logInSheet);
    CommmonFunction::shared().showResetPasswordWindow();
    ASSERT_TRUE(waitUntil([] { return resetPasswordSheet != nullptr; }));
    screen = screenOf<ResetPasswordViewController>(resetPasswordSheet);
    ASSERT_TRUE(screen);
  }
  std::shared_ptr<ResetPasswordViewController> screen;
};

TEST_F(ResetPassword, submitSendsTheFieldShowsThePasswordSheetAndThenTheServersMessage) {
  EXPECT_EQ(screen->tfEmail->text(), QStringLiteral("ada@example.org"));
  EXPECT_EQ(screen->lblWellSentYouLink->text(),
            QStringLiteral("We’ll sent you link for reset password."));
  // The 300 ms delay keeps the reply away while the password sheet appears; the check for an empty
  // alert history depends on it.
  harness.server->queueReply(
      "forgot-password",
      envelope(false, std::nullopt, "We can't find a user with that email address.").delayed(300));
  screen->tfEmail->setText(QStringLiteral("other@example.org"));
  click(screen->btnSubmit);
  EXPECT_FALSE(resetPasswordSheet);
  ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
  EXPECT_TRUE(platform::Alert::history().isEmpty()) << "the password sheet comes before the reply";
  ASSERT_TRUE(waitUntil([] { return !platform::Alert::history().isEmpty(); }));
  // An empty title gives the leading " / ": the server's message is shown without "Ooops".
  EXPECT_EQ(alertTexts(), QStringList{" / We can't find a user with that email address."});
  const auto requests = harness.server->requestsTo("forgot-password");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].field("email"), QStringLiteral("other@example.org"));
  // The typed address goes into the request only; the stored one stays as the fixture set it.
  EXPECT_EQ(defaults().stringForKey(PreferenceKey::userEmail), QStringLiteral("ada@example.org"));
}

// An undecodable reply reaches nobody: it is logged, with the line of "=" after its error.
TEST_F(ResetPassword, anUndecodableReplyIsOnlyLogged) {
  harness.server->queueReply("forgot-password", undecodable());
  ::testing::internal::CaptureStdout();
  click(screen->btnSubmit);
  ASSERT_TRUE(waitUntil([this] { return requestsTo("forgot-password") == 1; }));
  // The server has counted the request, but its reply may still be unread, so the capture stays
  // open a little longer.
  QTest::qWait(300);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string error = "\nError while decoding - the key \"code\" is missing\n";
  const std::string separator =
      "============== Error while decoding the model response ===================\n";
  // Searching for the joined text also proves that the separator directly follows the error.
  EXPECT_NE(out.find(error + separator), std::string::npos) << out;
  EXPECT_EQ(out.find("Status - "), std::string::npos);
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(ResetPassword, cancelSendsNothingAndShowsThePasswordSheet) {
  click(screen->btnCancel);
  EXPECT_FALSE(resetPasswordSheet);
  ASSERT_TRUE(waitUntil([] { return passwordSheet != nullptr; }));
  // Gives a request sent by mistake time to arrive before the count of zero is checked.
  QTest::qWait(50);
  EXPECT_EQ(requestsTo("forgot-password"), 0u);
}

}  // namespace
