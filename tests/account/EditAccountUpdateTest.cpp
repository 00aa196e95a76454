/*
 * Exercises the profile sheet from the click on its update button to the request, the alerts and
 * the stored name. Each test starts with a signed-in user, a sheet attached to the main window and
 * empty request and alert records, then acts through update(). A closed sheet stands for success,
 * while an alert with the sheet still attached stands for failure.
 */
#include "AccountFixture.h"
#include "account/EditAccountWindowController.h"

namespace {

using namespace account_testing;

// A signed-in user with the profile sheet open on the main window.
class EditAccountUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.started);
    // Account, token and stored profile must exist before launch(), so that the application starts
    // with a session the server knows.
    const auto account =
        harness.server->addAccount(QStringLiteral("ada@example.org"), QStringLiteral("old"), {},
                                   QStringLiteral("Ada"), QStringLiteral("iMac"));
    platform::Keychain::write(KeychainItem::loginToken, QString::fromUtf8(account.token));
    defaults().setObject(PreferenceKey::userName, QStringLiteral("Ada"));
    defaults().setObject(PreferenceKey::userDevice, QStringLiteral("iMac"));
    defaults().setObject(PreferenceKey::userEmail, QStringLiteral("ada@example.org"));
    harness.app.launch();
    window = harness.app.mainWindow();
    ASSERT_NE(window, nullptr);
    sheet = std::make_shared<EditAccountWindowController>();
    window->beginSheet(sheet->window());
    ASSERT_EQ(window->attachedSheet(), sheet->window());
    // Drops what the launch itself sent or showed; the tests count requests and compare the whole
    // alert list.
    harness.server->clearRequests();
    platform::Alert::clearHistory();
  }
  // Sets both password fields and clicks; the name and device fields keep what they held, unless
  // the test changed them before.
  void update(const QString& password, const QString& confirmation) {
    sheet->tfPassword->setText(password);
    sheet->tfConfirmPassword->setText(confirmation);
    click(sheet->btnUpdate);
  }
  ServiceHarness harness{{{PreferenceKey::isLogin, true}}};
  platform::Window* window = nullptr;
  std::shared_ptr<EditAccountWindowController> sheet;
};

TEST_F(EditAccountUpdate, differentPasswordsAlertAndSendNothing) {
  update(QStringLiteral("one"), QStringLiteral("two"));
  EXPECT_EQ(alertTexts(), QStringList{"Ooops / Passwords did not match"});
  // Nothing can be waited for when no request is expected, so a stray one gets 50 ms to arrive
  // before the count.
  QTest::qWait(50);
  EXPECT_EQ(harness.server->requestsTo("update-profile").size(), 0u);
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

TEST_F(EditAccountUpdate, canonicallyEquivalentPasswordsCountAsEqual) {
  // The first text has é as one character (12 in all), the second as e plus a combining accent
  // (13). A plain comparison of the strings would call them different, yet the update has to go
  // through.
  update(QStringLiteral("caf\u00e9 au lait"), QStringLiteral("cafe\u0301 au lait"));
  ASSERT_TRUE(waitUntil([this] { return window->attachedSheet() == nullptr; }));
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(EditAccountUpdate, anAcceptedUpdateSendsNameDeviceAndPasswordAndEndsTheSheet) {
  sheet->tfUserName->setText(QStringLiteral("Ada King"));
  sheet->tfDeviceName->setText(QStringLiteral("MacBook"));
  update(QStringLiteral("new pw"), QStringLiteral("new pw"));
  ASSERT_TRUE(waitUntil([this] { return window->attachedSheet() == nullptr; }));
  const auto requests = harness.server->requestsTo("update-profile");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].field("name"), QStringLiteral("Ada King"));
  EXPECT_EQ(requests[0].field("device_name"), QStringLiteral("MacBook"));
  EXPECT_EQ(requests[0].field("password"), QStringLiteral("new pw"));
  // The address is not among the fields sent, although the user has one stored.
  EXPECT_FALSE(requests[0].field("email"));
  // The accepted name must also reach the stored preferences, which held "Ada" before.
  EXPECT_EQ(defaults().stringForKey(PreferenceKey::userName), QStringLiteral("Ada King"));
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(EditAccountUpdate, aRefusedOrUndecodableUpdateAlertsAndKeepsTheSheet) {
  for (DevServer::Reply reply : {envelope(false, std::nullopt, "server says no"), undecodable()}) {
    // Cleared in each round, or the wait below would end at once on the alert of the round before.
    platform::Alert::clearHistory();
    harness.server->queueReply("update-profile", reply);
    // Two empty passwords match, so the update gets past the comparison and reaches the queued
    // reply.
    update(QString(), QString());
    ASSERT_TRUE(waitUntil([] { return !platform::Alert::history().isEmpty(); }));
    // The same text is expected for both replies: the server's own "server says no" is not shown.
    EXPECT_EQ(alertTexts(), QStringList{"Ooops / Profile Not updated"});
    EXPECT_EQ(window->attachedSheet(), sheet->window());
  }
}

}  // namespace
