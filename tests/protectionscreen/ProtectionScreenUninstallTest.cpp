// The uninstall from the protection screen: removing the bundle, turning protection off, the
// sign-out and the end of the process, each step ending the uninstall when it fails.

#include "ProtectionScreenFixture.h"
#include "pin/PendingPinAction.h"
#include "pin/VerifyPin.h"
#include "protection/Uninstall.h"

#include <QDir>
#include <QPushButton>

namespace {

using protection_testing::containsInOrder;
using protection_testing::networksetupCalls;
using protection_testing::printedLines;

class Uninstall : public ProtectionScreenTest {
 protected:
  QString bundlePath() const { return env.mac.applicationsPath() + "/TREVLIN.app"; }

  void installBundle() {
    ASSERT_TRUE(QDir().mkpath(bundlePath() + "/Contents/MacOS"));
    QFile binary(bundlePath() + "/Contents/MacOS/TREVLIN");
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    binary.write("binary");
  }

  QAbstractButton* uninstallButton() const {
    return screen->view()->findChild<QAbstractButton*>("btnUninstall");
  }

  // Presses Uninstall and gives the sign-out, if one is sent, time to come back.
  QStringList pressUninstall() {
    return printedLines([&] {
      uninstallButton()->click();
      waitUntil([&] { return exitStatus.has_value(); }, 1500);
    });
  }

  static DevServer::Reply logoutReply(bool status) {
    return DevServer::Reply::json(200, {{"status", status},
                                        {"code", 200},
                                        {"msg", status ? "Logged out" : "Refused"},
                                        {"version", "1"},
                                        {"data", nlohmann::json::array()}});
  }
};

TEST_F(Uninstall, removesTheBundleTurnsProtectionOffSignsOutAndEndsTheProcess) {
  launch({{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLoggedOut, false}});
  const auto account = signIn();
  installBundle();
  ASSERT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter()});
  const QStringList agents = env.mac.loadedAgents();

  const QStringList printed = pressUninstall();
  ASSERT_EQ(exitStatus, 0);
  EXPECT_EQ(pendingPinAction, PendingPinAction::uninstallApp);
  EXPECT_FALSE(QFileInfo::exists(bundlePath()));
  EXPECT_TRUE(QDir(env.mac.applicationsPath()).exists());
  for (const auto& s : env.mac.services())
    EXPECT_TRUE(s.dnsServers.isEmpty()) << s.name.toStdString();
  ASSERT_EQ(server().requestsTo("logout").size(), 1u);
  EXPECT_FALSE(server().isSessionLive(account.token));
  EXPECT_TRUE(
      containsInOrder(printed, {"Result - ", "Unistall Success", "Logout success in uninstall"}));

  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
  EXPECT_EQ(screen->protection, ProtectionViewController::Protection::off);
  // What was stored reached the disk before the end, and the launch agent stays loaded.
  const QJsonObject stored = storedPreferences();
  EXPECT_EQ(stored.value("isLogin"), QJsonValue(false));
  EXPECT_EQ(stored.value("isLoggedOut"), QJsonValue(true));
  EXPECT_EQ(stored.value("dnsLastStatus"), QJsonValue(false));
  EXPECT_EQ(env.mac.loadedAgents(), agents);
}

TEST_F(Uninstall, withoutTheWishOnRunsNoNetworkCommandAndGoesOnWithoutABundle) {
  launch();
  server().queueReply("logout", logoutReply(true));
  ASSERT_FALSE(QFileInfo::exists(bundlePath()));

  const QStringList printed = pressUninstall();
  EXPECT_EQ(exitStatus, 0);
  EXPECT_TRUE(networksetupCalls(env.mac).isEmpty());
  EXPECT_TRUE(containsInOrder(printed, {"Result - ", "Unistall Success"}));
  EXPECT_EQ(server().requestsTo("logout").size(), 1u);
}

TEST_F(Uninstall, aRemovalThatPrintsAnythingEndsTheUninstallSilently) {
  launch({{PreferenceKey::dnsLastStatus, true}});
  installBundle();
  // An rm that is refused, found first on the path of the commands the application runs.
  QFile rm(env.mac.toolsDir() + "/rm");
  ASSERT_TRUE(rm.open(QIODevice::WriteOnly));
  rm.write("#!/bin/sh\necho \"rm: $2: Operation not permitted\" >&2\nexit 1\n");
  rm.close();
  ASSERT_TRUE(rm.setPermissions(rm.permissions() | QFileDevice::ExeOwner));

  const QStringList printed = pressUninstall();
  EXPECT_FALSE(exitStatus.has_value());
  EXPECT_TRUE(
      containsInOrder(printed, {"Result - rm: " + bundlePath() + ": Operation not permitted"}));
  EXPECT_TRUE(QFileInfo::exists(bundlePath()));
  EXPECT_FALSE(printed.contains("Unistall Success"));
  EXPECT_TRUE(networksetupCalls(env.mac).isEmpty());
  EXPECT_TRUE(server().requestsTo("logout").empty());
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
}

TEST_F(Uninstall, aRefusedProtectionOffShowsTheAdminAlertAndSendsNoSignOut) {
  launch({{PreferenceKey::dnsLastStatus, true}});
  installBundle();
  ASSERT_TRUE(env.mac.setRefusing("Ethernet"));

  const QStringList printed = pressUninstall();
  EXPECT_FALSE(exitStatus.has_value());
  EXPECT_FALSE(QFileInfo::exists(bundlePath()));
  EXPECT_TRUE(alertSaid("Ooops", "Requires admin privileges"));
  EXPECT_TRUE(containsInOrder(printed, {"Unistall Success", "found error in close protaction"}));
  EXPECT_TRUE(server().requestsTo("logout").empty());
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
}

TEST_F(Uninstall, aRefusedOrUnreadableSignOutLeavesTheApplicationRunning) {
  for (const DevServer::Reply& reply :
       {logoutReply(false), DevServer::Reply::json(200, {{"status", true}})}) {
    if (!service) launch();
    server().queueReply("logout", reply);
    const QStringList printed = pressUninstall();
    EXPECT_FALSE(exitStatus.has_value());
    EXPECT_FALSE(printed.contains("Logout success in uninstall"));
    EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
    EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  }
  EXPECT_EQ(server().requestsTo("logout").size(), 2u);
}

TEST_F(Uninstall, withThePinGateOnWaitsForThePinCheckAndRemovesNothing) {
  launch();
  defaults().setBool(PreferenceKey::isPinEnable, true);
  installBundle();
  const QStringList printed = printedLines([&] { uninstallButton()->click(); });
  EXPECT_EQ(pendingPinAction, PendingPinAction::uninstallApp);
  EXPECT_EQ(window->attachedSheet(), screen->verifyPinWC->window());
  EXPECT_TRUE(QFileInfo::exists(bundlePath()));
  EXPECT_TRUE(printed.filter("Result - ").isEmpty());
}

TEST(UninstallCommand, quotesTheBundlePathForTheShell) {
  protection_testing::ExportedMac env;
  const QString odd = env.mac.rootPath() + "/it's here";
  EXPECT_EQ(uninstall::shellQuoted(odd), "'" + env.mac.rootPath() + "/it'\\''s here'");
  EXPECT_EQ(uninstall::removalCommandLine(),
            "rm -rf '" + env.mac.applicationsPath() + "/TREVLIN.app'");
}

}  // namespace
