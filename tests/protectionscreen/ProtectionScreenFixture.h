#pragma once

// The real application launched in the test process over a simulated Mac and the local server,
// with the home screen shown: its protection screen is the one under test.

#include "app/SplitViewController.h"
#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/Keychain.h"
#include "platform/ProcessExit.h"
#include "platform/UserDefaults.h"
#include "protection/ProtectionFixture.h"
#include "protection/ProtectionViewController.h"
#include "service/ServiceHarness.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>

class ProtectionScreenTest : public ::testing::Test {
 protected:
  // Launches with the preferences (a user is signed in) and waits for the home screen.
  void launch(QVariantMap preferences = {}) {
    preferences.insert(PreferenceKey::isLogin, true);
    service = std::make_unique<ServiceHarness>(preferences);
    platform::setExitHandlerForTesting([this](int status) { exitStatus = status; });
    service->app.launch();
    window = service->app.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
    auto split = std::dynamic_pointer_cast<SplitViewController>(window->contentViewController());
    ASSERT_TRUE(split);
    ASSERT_EQ(split->splitViewItems().size(), 2u);
    screen = std::dynamic_pointer_cast<ProtectionViewController>(
        split->splitViewItems()[1]->viewController);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->isAppeared());
    // Let the texts and widths queued when the screen appeared settle.
    QTest::qWait(1);
    platform::Alert::clearHistory();
    server().clearRequests();
    ASSERT_TRUE(env.mac.clearCalls());
  }

  void TearDown() override { platform::setExitHandlerForTesting({}); }

  DevServer& server() { return *service->server; }
  QString filter() const { return Configuration::shared().filterDNSAddress; }
  platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // A signed-in account on the local server whose session token is in the keychain.
  DevServer::Account signIn() {
    const auto account = server().addAccount("ada@example.org", "secret-password");
    EXPECT_TRUE(
        platform::Keychain::write(KeychainItem::loginToken, QString::fromLatin1(account.token)));
    return account;
  }

  // Every service filtered, as when protection is on.
  void filterEveryService() {
    for (const auto& s : env.mac.services()) ASSERT_TRUE(env.mac.setDnsServers(s.name, {filter()}));
  }

  bool alertSaid(const QString& title, const QString& message) const {
    for (const auto& alert : platform::Alert::history()) {
      if (alert.messageText == title && alert.informativeText == message) return true;
    }
    return false;
  }

  // The preferences as written on disk.
  QJsonObject storedPreferences() {
    QFile file(defaults().path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
  }

  protection_testing::ExportedMac env;
  std::unique_ptr<ServiceHarness> service;
  platform::Window* window = nullptr;
  std::shared_ptr<ProtectionViewController> screen;
  std::optional<int> exitStatus;
};
