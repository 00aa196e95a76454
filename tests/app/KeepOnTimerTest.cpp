// The launch sequence's re-apply of the filtering DNS and its 60-second keep-on timer, against
// the local server (which counts the status syncs) over a simulated Mac.

#include "app/SidebarViewController.h"
#include "common/Configuration.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/UserDefaults.h"
#include "protection/ProtectionFixture.h"
#include "service/ServiceHarness.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

namespace {

using protection_testing::ExportedMac;
using protection_testing::printedLines;

QString filter() { return Configuration::shared().filterDNSAddress; }

// The repeating timers of the application object with the keep-on check's one-minute interval.
QList<QTimer*> minuteTimers() {
  QList<QTimer*> found;
  for (QTimer* timer :
       QCoreApplication::instance()->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (timer->interval() == 60000 && !timer->isSingleShot() && timer->isActive())
      found.append(timer);
  }
  return found;
}

struct ReapplyCase {
  const char* name;
  bool refused;
  size_t syncs;  // in the first 2.5 seconds
};
void PrintTo(const ReapplyCase& c, std::ostream* os) { *os << c.name; }

class ReapplyThenSync : public ::testing::TestWithParam<ReapplyCase> {};

// Signed in, the launch sends three syncs of its own (the launch screen's, the first reading of
// reachability and the routing's); a filter put back in place adds one.
TEST_P(ReapplyThenSync, followsOnlyAFilterPutBackInPlace) {
  ExportedMac env;
  if (GetParam().refused) {
    ASSERT_TRUE(env.mac.setRefusing("Ethernet"));
  }
  ServiceHarness service({{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLogin, true}});
  service.app.launch();
  QTest::qWait(2500);
  EXPECT_EQ(service.server->requestsTo("sync-url").size(), GetParam().syncs);
}

INSTANTIATE_TEST_SUITE_P(AtLaunch, ReapplyThenSync,
                         ::testing::Values(ReapplyCase{"inPlace", false, 4},
                                           ReapplyCase{"refused", true, 3}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(KeepOnTimer, isStartedAtLaunchAndItsCheckPutsTheFilterBackThenSyncs) {
  ExportedMac env;
  ServiceHarness service({{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLogin, true}});
  service.app.launch();
  const QList<QTimer*> timers = minuteTimers();
  ASSERT_EQ(timers.size(), 1);
  QTimer* timer = timers.first();
  QTest::qWait(2500);  // the launch's own syncs come and go
  ASSERT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter()});

  // Runs the timer's own check once, sooner than in a minute.
  const auto tick = [&] {
    return printedLines([&] {
      timer->start(10);
      QTest::qWait(30);
      timer->start(60000);
    });
  };

  // In place: the check says so and sends nothing.
  service.server->clearRequests();
  const QStringList quiet = tick();
  EXPECT_TRUE(quiet.filter("NO CHANGE, Current DNS IP - ").size() >= 1);
  QTest::qWait(300);
  EXPECT_TRUE(service.server->requestsTo("sync-url").empty());

  // Changed behind the application's back: put back, then the status sync.
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {"8.8.8.8"}));
  const QStringList mended = tick();
  EXPECT_TRUE(mended.filter("SET THE DNS IP - ").size() >= 1);
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter()});
  EXPECT_TRUE(waitUntil([&] { return !service.server->requestsTo("sync-url").empty(); }));
}

// Runs the timer's own check once, sooner than in a minute, and waits for it.
void tick(QTimer* timer) {
  timer->start(10);
  QTest::qWait(50);
  timer->start(60000);
}

// Every service holds the filter as its one and only server, and the wish is on.
::testing::AssertionResult filteredAndWished(const trevlin::hostsim::SimulatedMac& mac) {
  for (const auto& s : mac.services()) {
    if (s.dnsServers != QStringList{filter()})
      return ::testing::AssertionFailure() << s.name.toStdString() << " holds "
                                           << s.dnsServers.join(u' ').toStdString();
  }
  if (!platform::UserDefaults::standard().boolForKey(PreferenceKey::dnsLastStatus))
    return ::testing::AssertionFailure() << "dnsLastStatus is not true";
  return ::testing::AssertionSuccess();
}

// Runs `work` inside the first alert that says `message`, which stays open until `work` closes it.
void insideAlert(const QString& message, std::function<void()> work) {
  platform::Alert::setTestAnswerer([message, work](const platform::Alert& alert) {
    if (alert.informativeText != message && alert.messageText != message) return 0;
    QTimer::singleShot(0, work);
    return platform::Alert::leaveOpen;
  });
}

// The launch's "Requires admin privileges" holds the launch until it is closed, but not the
// timer: its checks put the filter back while the alert is open.
TEST(KeepOnTimer, runsWhileTheLaunchsAlertIsOpen) {
  ExportedMac env;
  const QStringList services{"Ethernet", "Wi-Fi", "Thunderbolt Bridge"};
  for (const QString& name : services) ASSERT_TRUE(env.mac.setRefusing(name));
  ServiceHarness service({{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLogin, true}});
  bool ranInside = false;
  insideAlert("Requires admin privileges", [&] {
    ranInside = true;
    const QList<QTimer*> timers = minuteTimers();
    EXPECT_EQ(timers.size(), 1);
    for (const QString& name : services) EXPECT_TRUE(env.mac.setRefusing(name, false));
    if (!timers.isEmpty()) tick(timers.first());
    EXPECT_TRUE(filteredAndWished(env.mac));
    EXPECT_TRUE(platform::Alert::pressButton(0));
  });
  const QStringList printed = printedLines([&] { service.app.launch(); });
  EXPECT_TRUE(ranInside);
  EXPECT_TRUE(protection_testing::containsInOrder(
      printed, {"SET THE DNS IP - *", "found error in starting protaction"}));
  EXPECT_EQ(platform::Alert::history().size(), 1);
  EXPECT_TRUE(filteredAndWished(env.mac));
}

// Sign-out's "Are you sure?" left open while someone puts a public server beside the filter.
TEST(KeepOnTimer, runsWhileSignOutsAlertIsOpen) {
  ExportedMac env;
  ServiceHarness service({{PreferenceKey::dnsLastStatus, true}, {PreferenceKey::isLogin, true}});
  service.app.launch();
  const auto sidebar = homeScreenSidebar(service.app.mainWindow());
  ASSERT_TRUE(sidebar);
  const QList<QTimer*> timers = minuteTimers();
  ASSERT_EQ(timers.size(), 1);
  ASSERT_TRUE(filteredAndWished(env.mac));

  bool ranInside = false;
  insideAlert("Are you sure?", [&] {
    ranInside = true;
    EXPECT_TRUE(env.mac.setDnsServers("Wi-Fi", {"8.8.8.8", filter()}));
    tick(timers.first());
    EXPECT_TRUE(filteredAndWished(env.mac));
    EXPECT_TRUE(platform::Alert::pressButton(1));
  });
  const QStringList printed = printedLines([&] { sidebar->optionButton(6)->click(); });
  EXPECT_TRUE(ranInside);
  EXPECT_TRUE(protection_testing::containsInOrder(printed, {"SET THE DNS IP - *", "Cancel Tapped"}));
  EXPECT_TRUE(filteredAndWished(env.mac));
}

}  // namespace
