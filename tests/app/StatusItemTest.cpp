/*
 * Clicks the status item and follows what comes of it: a status sync with a local server, a
 * notification carrying the PIN state, then the start routing. The tests take the notification as
 * the sign that the sync is done, and wait a little longer for a sheet that should not come. A
 * held sheet or a shown home screen has to survive the clicks.
 */
#include "DevServer.h"
#include "app/CommmonFunction.h"
#include "common/Configuration.h"
#include "common/PreferenceKeys.h"
#include "platform/StatusItem.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"
#include "support/AppHarness.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The status item's action against the local server, which answers the status sync.
class StatusItemAction : public ::testing::Test {
 protected:
  void SetUp() override {
    DevServer::Config config;
    config.defaultToken = "status-item-default-token";
    server = std::make_unique<DevServer>(config);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    qputenv("TREVLIN_API_BASE_URL", server->apiBaseUrl().toString().toUtf8());
    // The same token as config.defaultToken, so that the application and the server agree on it.
    qputenv("TREVLIN_DEFAULT_API_TOKEN", "status-item-default-token");
    // The app member was constructed before SetUp ran, so the configuration is read again to pick
    // up the two variables.
    Configuration::reload();
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, NotificationName::pinProtectionOff,
        [this](const platform::Notification& n) { posted.append(n.object); });
  }

  void launchAndWaitForTheFirstSheet() {
    app.launch();
    window = app.mainWindow();
    ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() != nullptr; }));
    // Drops anything posted during the launch, so that posted.size() counts from the first click.
    posted.clear();
  }

  void click() { app.delegate()->statusItem->button()->performClick(); }

  AppHarness app;
  std::unique_ptr<DevServer> server;
  QObject observer;
  QVariantList posted;
  platform::Window* window = nullptr;
};

TEST_F(StatusItemAction, signedOutTheSignInSheetIsTheHeldOneAfterPostingThePinState) {
  launchAndWaitForTheFirstSheet();
  ASSERT_TRUE(logInSheet);
  auto first = logInSheet;
  click();
  ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
  EXPECT_EQ(posted.first(), QVariant(false));
  click();
  ASSERT_TRUE(waitUntil([&] { return posted.size() == 2; }));
  // The routing follows the notification, so a second sheet would appear only during this wait.
  QTest::qWait(50);
  EXPECT_EQ(logInSheet, first);
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{first->window()});

  // Without a sheet, the status item's sign-in sheet is held by the presenter.
  CommmonFunction::shared().closeSheet(logInSheet);
  click();
  ASSERT_TRUE(waitUntil([&] { return logInSheet != nullptr; }));
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{logInSheet->window()});
}

TEST_F(StatusItemAction, aPinReportedByTheSyncIsAskedForOnceWhileItsSheetIsHeld) {
  const auto device = CommonWS::shared().platformUniqueID();
  ASSERT_TRUE(device);
  server->addAccount("pin@example.com", "secret-password");
  ASSERT_TRUE(server->setPin("pin@example.com", "123456"));
  // Nobody signs in here: the binding is what ties this Mac's device id to the account and so to
  // its PIN. It has to exist before the launch, whose sync reports the PIN.
  ASSERT_TRUE(server->bindDevice("pin@example.com", *device));
  // The launch screen's sync reports the PIN well before the routing runs.
  launchAndWaitForTheFirstSheet();
  // The test did not store this preference; it comes from the sync's reply.
  ASSERT_TRUE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinSeted));
  ASSERT_TRUE(verifyPinOnStartSheet);
  const auto held = verifyPinOnStartSheet;

  click();
  ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
  EXPECT_EQ(posted.first(), QVariant(true));
  click();
  ASSERT_TRUE(waitUntil([&] { return posted.size() == 2; }));
  QTest::qWait(50);
  EXPECT_EQ(verifyPinOnStartSheet, held);
  EXPECT_EQ(window->sheets(), QList<platform::Window*>({held->window()}));
}

TEST_F(StatusItemAction, signedInTheHomeScreenStaysInPlace) {
  // The fixture builds its harness without preferences, so the signed-in state is stored here,
  // before launch() leads to the routing.
  platform::UserDefaults::standard().setBool(PreferenceKey::isLogin, true);
  app.launch();
  window = app.mainWindow();
  ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
  const auto home = window->contentViewController();
  click();
  ASSERT_TRUE(waitUntil([&] { return posted.size() == 1; }));
  QTest::qWait(50);
  EXPECT_EQ(window->contentViewController(), home);
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

}  // namespace
