#pragma once

// A signed-in launch whose session the service no longer knows: every call it makes, the two
// status syncs of the launch first, is answered HTTP 401.

#include "app/CommmonFunction.h"
#include "common/PreferenceKeys.h"
#include "platform/Keychain.h"
#include "protection/ProtectionFixture.h"
#include "service/ServiceHarness.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QTest>

namespace session_end_testing {

class RefusedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(mac().installApplication("Safari.app", "com.apple.Safari").isEmpty());
    service = std::make_unique<ServiceHarness>(
        QVariantMap{{PreferenceKey::isLogin, true},
                    {PreferenceKey::dnsLastStatus, true},
                    {PreferenceKey::blockedAppDetails, QStringList{"Safari"}},
                    {PreferenceKey::blockedAppIdentifiers, QStringList{"com.apple.Safari"}},
                    {PreferenceKey::currentLanguage, "en"},
                    {PreferenceKey::userEmail, "ada@example.org"}});
    ASSERT_TRUE(service->started);
    ASSERT_TRUE(platform::Keychain::write(KeychainItem::loginToken, "a-session-long-gone"));
    printed = protection_testing::printedLines([&] {
      service->app.launch();
      window = service->app.mainWindow();
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(waitUntil([&] { return service->server->requestsTo("sync-url").size() >= 2; }));
      // Past the routing of every launch screen shown meanwhile.
      QTest::qWait(2500);
    });
  }

  // How many launch screens loaded: each prints the user's document folder.
  qsizetype launchScreensLoaded() const {
    return printed.filter(QRegularExpression(QStringLiteral("^file://.*/Documents/?$"))).size();
  }

  trevlin::hostsim::SimulatedMac& mac() { return env.mac; }

  protection_testing::ExportedMac env;  // before the harness, which then uses this Mac
  std::unique_ptr<ServiceHarness> service;
  platform::Window* window = nullptr;
  QStringList printed;
};

}  // namespace session_end_testing
