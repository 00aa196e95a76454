// The re-apply of the filtering DNS at launch and the 60-second keep-on check, through the real
// launch sequence over a simulated Mac.

#include "ProtectionFixture.h"
#include "common/Configuration.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/UserDefaults.h"
#include "support/AppHarness.h"

#include <QDialog>
#include <QTest>
#include <QTimer>

namespace {

using protection_testing::containsInOrder;
using protection_testing::ExportedMac;
using protection_testing::networksetupCalls;
using protection_testing::printedLines;

// The check's separator is compared as a whole line, so the count of 71 has to match what it
// prints exactly.
const QString separator(71, u'=');
// Written through the same log as the check's own lines, so a test can tell whether an alert came
// before or after a given line.
const QString alertShown = QStringLiteral("<alert shown>");

// Read on each call, so the shared configuration is not touched while the file's constants are
// being initialised.
QString filter() { return Configuration::shared().filterDNSAddress; }

// Alerts are answered at once; each leaves a marker line where it was shown.
void markAlerts() {
  platform::Alert::setTestAnswerer([](const platform::Alert&) {
    diagnostics::line(alertShown);
    return 0;
  });
}

// Exactly one alert must have been shown: a second one fails this too. The size is compared first,
// so first() is never reached on an empty history.
bool shownAdminAlert() {
  const auto& history = platform::Alert::history();
  return history.size() == 1 && history.first().messageText == "Ooops" &&
         history.first().informativeText == "Requires admin privileges";
}

TEST(ReapplyAtLaunch, putsTheFilterBackOnEveryListedServiceWhenProtectionIsWanted) {
  ExportedMac env;
  // The services are set before launch because the re-apply runs inside it. One service holds
  // another server and one holds none; both must end with the filter alone.
  ASSERT_TRUE(env.mac.setServices({{"Wi-Fi", {"8.8.8.8"}}, {"Thunderbolt Bridge", {}}}));
  AppHarness app({{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLogin, true}});
  const QStringList printed = printedLines([&] { app.launch(); });
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter()});
  EXPECT_EQ(env.mac.dnsServers("Thunderbolt Bridge"), QStringList{filter()});
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_FALSE(printed.contains("found error in starting protaction"));
}

TEST(ReapplyAtLaunch, aRefusedChangeShowsTheAdminAlertAndThenLogs) {
  ExportedMac env;
  ASSERT_TRUE(env.mac.setRefusing("Ethernet"));
  AppHarness app({{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLogin, true}});
  // The answerer must be in place before launching, since the alert comes up during the launch
  // itself.
  markAlerts();
  const QStringList printed = printedLines([&] { app.launch(); });
  EXPECT_TRUE(shownAdminAlert());
  EXPECT_TRUE(containsInOrder(printed, {alertShown, "found error in starting protaction"}));
  // Launching goes on: the launch agent is loaded all the same.
  EXPECT_FALSE(env.mac.loadedAgents().isEmpty());
}

TEST(ReapplyAtLaunch, runsNoNetworkCommandWhenProtectionIsNotWanted) {
  ExportedMac env;
  AppHarness app({{PreferenceKey::dnsLastStatus, false}, {PreferenceKey::isLogin, true}});
  app.launch();
  EXPECT_TRUE(networksetupCalls(env.mac).isEmpty());
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

// A launched application whose filter is in place on the Mac's services.
class KeepOn : public ::testing::Test {
 protected:
  // Launching with the preference on puts the filter on the services; only then is the preference
  // set to what the test wants. Clearing the calls last leaves the launch's own commands out of
  // later counts.
  void launch(bool wanted = true) {
    app.launch();
    platform::UserDefaults::standard().setBool(PreferenceKey::dnsLastStatus, wanted);
    markAlerts();
    ASSERT_TRUE(env.mac.clearCalls());
  }

  // Declared before the application, so the simulated Mac exists when the harness is built and is
  // destroyed after it.
  ExportedMac env;
  AppHarness app{{{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLogin, true}}};
};

TEST_F(KeepOn, doesNothingAtAllWhenProtectionIsNotWanted) {
  launch(false);
  // Gives a check something to repair and log, so silence shows that it stopped at the preference.
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {}));
  EXPECT_TRUE(printedLines([&] { app.delegate()->keepDNSON(); }).isEmpty());
  EXPECT_TRUE(env.mac.calls().isEmpty());
}

TEST_F(KeepOn, logsNoChangeWithTheServerListWhenTheFilterIsInPlace) {
  launch();
  const QStringList printed = printedLines([&] { app.delegate()->keepDNSON(); });
  const QString f = filter();
  // The whole output is these two lines. Each entry is quoted, with its line break written as a
  // backslash and an n, and Thunderbolt Bridge appears under its short name.
  EXPECT_EQ(printed,
            QStringList({separator, "NO CHANGE, Current DNS IP - [\"" + f + "\\n (Ethernet)\", \"" +
                                        f + "\\n (Wi-Fi)\", \"" + f + "\\n (Thunderbolt)\"]"}));
  // The test and the logged list each read the listing and the three services.
  EXPECT_EQ(networksetupCalls(env.mac).size(), 8);
  EXPECT_TRUE(networksetupCalls(env.mac).filter("-setdnsservers").isEmpty());
}

TEST_F(KeepOn, putsAChangedServiceBackAndLogsBeforeAndAfter) {
  launch();
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {"8.8.8.8"}));
  const QStringList printed = printedLines([&] { app.delegate()->keepDNSON(); });
  const QString f = filter();
  const QString after =
      "[\"" + f + "\\n (Ethernet)\", \"" + f + "\\n (Wi-Fi)\", \"" + f + "\\n (Thunderbolt)\"]";
  EXPECT_TRUE(containsInOrder(
      printed, {separator,
                "Current DNS IP - [\"" + f + "\\n (Ethernet)\", \"8.8.8.8\\n (Wi-Fi)\", \"" + f +
                    "\\n (Thunderbolt)\"]",
                "SET THE DNS IP - " + after, separator}));
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter()});
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(KeepOn, aMacWithoutEthernetKeepsItsFilterWithoutAlerts) {
  ASSERT_TRUE(env.mac.setServices({{"Wi-Fi", {}}, {"Thunderbolt Bridge", {}}}));
  launch();
  for (int check = 0; check < 2; ++check) {
    const QStringList printed = printedLines([&] { app.delegate()->keepDNSON(); });
    EXPECT_TRUE(printed.value(1).startsWith("NO CHANGE, Current DNS IP - "))
        << printed.value(1).toStdString();
  }
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_TRUE(networksetupCalls(env.mac).filter("-setdnsservers").isEmpty());
}

TEST_F(KeepOn, aServiceThatRefusesGivesTheAdminAlertAndThenTheLogLine) {
  launch();
  ASSERT_TRUE(env.mac.setDnsServers("Ethernet", {}));
  ASSERT_TRUE(env.mac.setRefusing("Ethernet"));
  const QStringList printed = printedLines([&] { app.delegate()->keepDNSON(); });
  EXPECT_TRUE(shownAdminAlert());
  EXPECT_TRUE(
      containsInOrder(printed, {separator, alertShown, "found error in starting protaction"}));
  // The list after setting is logged only when the change succeeded.
  EXPECT_FALSE(printed.filter("SET THE DNS IP").size());
}

// An open alert holds no check back: the filter is put back while it is open, and a failure
// the check has to show waits until that alert is closed, shown once however many checks failed.
TEST_F(KeepOn, aCheckRunsWhileAnAlertIsOpenAndItsFailureAlertWaitsForItsTurn) {
  launch();
  // Replaces the answerer set by launch(): the network alert stays open, while any other is
  // answered at once.
  platform::Alert::setTestAnswerer([](const platform::Alert& alert) {
    diagnostics::line(alertShown);
    return alert.informativeText == "Network Not Reachable" ? platform::Alert::leaveOpen : 0;
  });
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {"8.8.8.8"}));
  ASSERT_TRUE(env.mac.setDnsServers("Ethernet", {}));
  ASSERT_TRUE(env.mac.setRefusing("Ethernet"));
  // Queued before the alert is shown, so it runs from the event loop once that alert is up.
  QTimer::singleShot(0, [&] {
    app.delegate()->keepDNSON();
    app.delegate()->keepDNSON();
    // Ethernet's refusal does not keep Wi-Fi from being repaired in the same check.
    EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter()});
    // Two checks have failed by now, yet the network alert is still the only one shown.
    EXPECT_EQ(platform::Alert::history().size(), 1);
    EXPECT_EQ(platform::Alert::openAlerts().size(), 1);
    diagnostics::line("<closing>");
    EXPECT_TRUE(platform::Alert::pressButton(0));
  });
  const QStringList printed = printedLines([&] {
    showAlert(QString(), "Network Not Reachable");
    waitUntil([] { return platform::Alert::history().size() == 2; });
    // The history reaches 2 with the network alert and one admin alert. The extra wait gives a
    // second admin alert time to appear, which would make it 3.
    QTest::qWait(50);
  });
  EXPECT_TRUE(containsInOrder(printed, {alertShown, "Current DNS IP - *", "Current DNS IP - *",
                                        "<closing>", alertShown,
                                        "found error in starting protaction"}));
  EXPECT_EQ(printed.count("found error in starting protaction"), 1);
  ASSERT_EQ(platform::Alert::history().size(), 2);
  EXPECT_EQ(platform::Alert::history().last().informativeText, "Requires admin privileges");

  // Once Ethernet accepts changes again, the next check repairs it: the earlier failures did not
  // turn the wanted status off.
  ASSERT_TRUE(env.mac.setRefusing("Ethernet", false));
  app.delegate()->keepDNSON();
  for (const auto& s : env.mac.services()) EXPECT_EQ(s.dnsServers, QStringList{filter()});
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(PreferenceKey::dnsLastStatus));
}

TEST_F(KeepOn, aWindowModalSheetDoesNotHoldTheCheckBack) {
  launch();
  QDialog sheet(app.mainWindow());
  sheet.setWindowModality(Qt::WindowModal);
  sheet.show();
  app.delegate()->keepDNSON();
  // Two rounds of one listing and three reads, 2 x (1 + 3) = 8: the check ran in full and had
  // nothing to set.
  EXPECT_EQ(networksetupCalls(env.mac).size(), 8);
}

}  // namespace
