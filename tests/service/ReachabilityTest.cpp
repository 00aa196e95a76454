/*
 * Runs reachability monitors through flag words, changes, failing calls and early release, and
 * checks both their answers and their announcements. In the fake-backed tests the network is
 * installed before the monitor is made, listeners are attached before the start because the
 * start's own read already announces, and the Qt event loop is then turned until the expected
 * count arrives. Announcements is the shared counter for closures and notifications. The two
 * routing table tests switch to the real source instead: one compares it with a separate reading
 * of /proc and /sys, the other changes links and routes inside a private network namespace.
 */
#include "support/FakeNetwork.h"
#include "common/PreferenceKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ReachabilityRoutingTable.h"
#include "service/Reachability.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

using namespace platform::ReachabilityFlag;
using Connection = Reachability::Connection;

// Counts what a monitor announces: closures called and notifications posted.
struct Announcements : QObject {
  // One announcement is expected to raise one closure counter and posted. Tests wait on posted and
  // then read the closure counters without waiting again, so they rely on the closure having run
  // by then.
  int reachable = 0;
  int unreachable = 0;
  int posted = 0;
  // Stays null until a closure runs; the notification observer does not set it.
  QThread* lastThread = nullptr;

  // Attach before the monitor's first read, or that announcement is missed. The closures capture
  // this object's address, so it must neither move nor die while the monitor can still announce.
  void watch(Reachability& monitor) {
    monitor.setWhenReachable([this](Reachability&) {
      ++reachable;
      lastThread = QThread::currentThread();
    });
    monitor.setWhenUnreachable([this](Reachability&) {
      ++unreachable;
      lastThread = QThread::currentThread();
    });
    platform::NotificationCenter::defaultCenter().addObserver(
        this, NotificationName::reachabilityChanged, &monitor,
        [this](const platform::Notification&) { ++posted; });
  }
  // Counts closure calls alone. Adding posted would count the same announcement twice.
  int total() const { return reachable + unreachable; }
};

// Announcements of this monitor are queued for the main thread, so a test sees none of them until
// it turns the event loop with qWait or qWaitFor.
std::shared_ptr<Reachability> mainQueueMonitor() {
  Reachability::Options options;
  options.notificationQueue = Reachability::mainQueue();
  return Reachability::create(options);
}

// Pairs one word of flags with the connection it must lead to.
struct KindCase {
  const char* name;
  quint32 flags;
  Connection expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class ConnectionKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(ConnectionKind, followsTheFlagsAndAnnouncesThroughTheMatchingClosure) {
  const KindCase& c = GetParam();
  auto network = FakeNetwork::install(c.flags);
  auto monitor = mainQueueMonitor();
  ASSERT_TRUE(monitor);
  Announcements seen;
  seen.watch(*monitor);
  ASSERT_TRUE(monitor->startMonitoring());
  EXPECT_TRUE(monitor->notifierRunning());
  // The announcement arrives through the event loop, so the counters are only meaningful after
  // this wait. It is an ASSERT because everything below depends on it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.posted == 1; }, 2000));

  EXPECT_EQ(monitor->currentConnection(), c.expected);
  EXPECT_EQ(monitor->currentStatus(), c.expected);
  EXPECT_EQ(monitor->isConnected(), c.expected != Connection::unavailable);
  EXPECT_FALSE(monitor->isOnCellular());
  // One bool suffices because the cases expect either wifi or unavailable. With reachableOnly the
  // text is "WiFi" and the counters are 1 and 0; with none it is "No Connection" and 0 and 1. A
  // cellular case would need its own text and closure expectations.
  const bool online = c.expected == Connection::wifi;
  EXPECT_EQ(monitor->connectionText(), online ? "WiFi" : "No Connection");
  EXPECT_EQ(seen.reachable, online ? 1 : 0);
  EXPECT_EQ(seen.unreachable, online ? 0 : 1);
  // The announcement ran on the main thread, where the closures may touch the interface.
  EXPECT_EQ(seen.lastThread, QThread::currentThread());
}

// Without the reachable flag the answer is unavailable. connectionRequired also blocks, unless
// connectionOnDemand or connectionOnTraffic accompanies it and interventionRequired is absent:
// reachable with required and onDemand gives wifi, and adding interventionRequired turns it to
// unavailable. The closing lambda makes the test names, so case names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Flags, ConnectionKind,
    ::testing::Values(
        KindCase{"reachableOnly", reachable, Connection::wifi},
        KindCase{"none", 0, Connection::unavailable},
        KindCase{"connectionOnDemandWithoutIntervention",
                 reachable | connectionRequired | connectionOnDemand, Connection::wifi},
        KindCase{"connectionOnTrafficWithoutIntervention",
                 reachable | connectionRequired | connectionOnTraffic, Connection::wifi},
        KindCase{"onDemandButInterventionRequired",
                 reachable | connectionRequired | connectionOnDemand | interventionRequired,
                 Connection::unavailable},
        KindCase{"connectionRequiredAlone", reachable | connectionRequired,
                 Connection::unavailable},
        KindCase{"onDemandWithoutReachable", connectionOnDemand, Connection::unavailable},
        KindCase{"reachableDirectLocal",
                 reachable | isDirect | isLocalAddress | transientConnection, Connection::wifi}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ReachabilityChanges, announceEachChangeOnceAndNothingForEqualFlags) {
  auto network = FakeNetwork::install(reachable);
  auto monitor = mainQueueMonitor();
  Announcements seen;
  seen.watch(*monitor);
  ASSERT_TRUE(monitor->startMonitoring());
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.posted == 1; }, 2000));

  // Both reports carry the flags the monitor already holds, so posted has to stay at 1.
  network->reportAgain();
  network->reportAgain();
  // Absence cannot be waited for with a condition, so the loop turns for a fixed time in which a
  // surplus announcement would show up.
  QTest::qWait(100);
  EXPECT_EQ(seen.posted, 1);

  network->change(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.posted == 2; }, 2000));
  EXPECT_EQ(seen.unreachable, 1);
  EXPECT_EQ(monitor->currentConnection(), Connection::unavailable);

  // These flags differ from 0 and mean wifi again. With the announcement from the start, reachable
  // reaches 2 while posted reaches 3.
  network->change(reachable | isDirect);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.posted == 3; }, 2000));
  EXPECT_EQ(seen.reachable, 2);
  // A query with flags present reads nothing: start read only.
  EXPECT_EQ(network->reads(), 1);
}

TEST(ReachabilityChanges, aSecondStartOnARunningMonitorAnnouncesNothing) {
  auto network = FakeNetwork::install(reachable);
  auto monitor = mainQueueMonitor();
  Announcements seen;
  seen.watch(*monitor);
  ASSERT_TRUE(monitor->startMonitoring());
  // The second start must succeed without reading again. A repeated read would raise reads to 2
  // and could queue a second announcement.
  ASSERT_TRUE(monitor->startMonitoring());
  QTest::qWait(100);
  EXPECT_EQ(seen.posted, 1);
  EXPECT_EQ(network->reads(), 1);
}

TEST(ReachabilityChanges, theFirstReadAnnouncesEvenWithNobodyListening) {
  auto network = FakeNetwork::install(reachable);
  auto monitor = mainQueueMonitor();
  Announcements elsewhere;
  // No closure is set on the monitor, so this shows that posting does not depend on one. The
  // observer is registered without naming a monitor, hence the comparison of the notification's
  // object inside it.
  platform::NotificationCenter::defaultCenter().addObserver(
      &elsewhere, NotificationName::reachabilityChanged, [&](const platform::Notification& n) {
        if (n.objectAsQObject() == monitor.get()) ++elsewhere.posted;
      });
  ASSERT_TRUE(monitor->startMonitoring());
  EXPECT_TRUE(QTest::qWaitFor([&] { return elsewhere.posted == 1; }, 2000));
}

TEST(ReachabilityFailures, aFailedReadAtStartThrowsNothingAwayButEndsTheMonitor) {
  auto network = FakeNetwork::install(reachable);
  // Set before the start so that the start's own read is the one that fails.
  network->failures.getFlags = true;
  auto monitor = mainQueueMonitor();
  Announcements seen;
  seen.watch(*monitor);
  ReachabilityError error;
  EXPECT_FALSE(monitor->startMonitoring(&error));
  EXPECT_EQ(error.kind, ReachabilityError::Kind::unableToGetFlags);
  EXPECT_EQ(error.code, 1002);
  EXPECT_FALSE(monitor->notifierRunning());
  // Empty, not 0: a held 0 would count as a known answer and keep the later query from reading.
  EXPECT_FALSE(monitor->flags());
  // Monitoring was undone: a change of the network reaches nobody.
  network->failures.getFlags = false;
  // The failure is lifted first, so silence after this change can only come from monitoring having
  // been undone.
  network->change(0);
  QTest::qWait(100);
  EXPECT_EQ(seen.posted, 0);
  // The next query reads again.
  EXPECT_EQ(monitor->currentConnection(), Connection::unavailable);
  // The failed read counts too: one at the start and one for the query just made.
  EXPECT_EQ(network->reads(), 2);
}

TEST(ReachabilityFailures, callbackAndQueueFailuresAreReportedAndUndone) {
  auto network = FakeNetwork::install(reachable);
  // Two steps of the start fail in turn on the same monitor. Each failure must leave it stopped
  // yet startable, which the last, successful start confirms.
  network->failures.setCallback = true;
  auto monitor = mainQueueMonitor();
  ReachabilityError error;
  EXPECT_FALSE(monitor->startMonitoring(&error));
  EXPECT_EQ(error.kind, ReachabilityError::Kind::unableToSetCallback);
  EXPECT_FALSE(monitor->notifierRunning());
  EXPECT_FALSE(monitor->flags());

  network->failures.setCallback = false;
  // The callback now succeeds and the queue step fails, so the start has to take back a step that
  // had already worked. The same error object is reused and its kind must be overwritten.
  network->failures.setQueue = true;
  EXPECT_FALSE(monitor->startMonitoring(&error));
  EXPECT_EQ(error.kind, ReachabilityError::Kind::unableToSetDispatchQueue);
  EXPECT_FALSE(monitor->notifierRunning());

  network->failures.setQueue = false;
  EXPECT_TRUE(monitor->startMonitoring());
  EXPECT_TRUE(monitor->notifierRunning());
}

TEST(ReachabilityFailures, aTargetThatCannotBeMadeGivesNoMonitor) {
  auto network = FakeNetwork::install(reachable);
  network->failures.create = true;
  ReachabilityError error;
  EXPECT_EQ(Reachability::create({}, &error), nullptr);
  EXPECT_EQ(error.kind, ReachabilityError::Kind::failedToCreateWithAddress);
  // The error carries the raw socket address, 16 bytes for IPv4. The family is expected in byte 1,
  // as in the BSD layout, where byte 0 holds the length.
  EXPECT_EQ(error.address.size(), 16);
  EXPECT_EQ(error.address.at(1), 2);  // AF_INET
  EXPECT_EQ(Reachability::create(QStringLiteral("example.org"), {}, &error), nullptr);
  EXPECT_EQ(error.kind, ReachabilityError::Kind::failedToCreateWithHostname);
  EXPECT_EQ(error.hostname, "example.org");
}

TEST(ReachabilityLifetime, aNeverStartedMonitorReadsOnceAndKeepsItsFirstAnswer) {
  auto network = FakeNetwork::install(0);
  auto monitor = mainQueueMonitor();
  Announcements seen;
  seen.watch(*monitor);
  // With no flags held, this query reads the network itself and queues the announcement awaited
  // next.
  EXPECT_EQ(monitor->currentConnection(), Connection::unavailable);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.posted == 1; }, 2000));
  // Nothing is registered for changes without a start, so the held 0 stays the answer and no
  // second read takes place.
  network->change(reachable);
  QTest::qWait(100);
  EXPECT_EQ(monitor->currentConnection(), Connection::unavailable);
  EXPECT_EQ(network->reads(), 1);
  EXPECT_EQ(seen.posted, 1);
}

TEST(ReachabilityLifetime, aMonitorReleasedBeforeItsAnnouncementRunsAnnouncesNothing) {
  auto network = FakeNetwork::install(reachable);
  auto monitor = mainQueueMonitor();
  Announcements seen;
  seen.watch(*monitor);
  ASSERT_TRUE(monitor->startMonitoring());  // the announcement now waits on the main queue
  // Kept for comparison only. The object is gone after the reset, so this pointer must not be
  // dereferenced.
  const QObject* address = monitor.get();
  // Released before the event loop has turned, while the announcement is still queued.
  monitor.reset();
  int postedForIt = 0;
  QObject observer;
  platform::NotificationCenter::defaultCenter().addObserver(
      &observer, NotificationName::reachabilityChanged, [&](const platform::Notification& n) {
        if (n.objectAsQObject() == address) ++postedForIt;
      });
  QTest::qWait(100);
  EXPECT_EQ(seen.total(), 0);
  EXPECT_EQ(postedForIt, 0);
}

TEST(ReachabilityLifetime, withoutANotificationQueueTheSerialQueueAnnouncesAtOnce) {
  auto network = FakeNetwork::install(reachable);
  auto monitor = Reachability::create();
  // Atomic because the closure runs on another thread than the checks.
  std::atomic<int> calls{0};
  std::atomic<QThread*> thread{nullptr};
  monitor->setWhenReachable([&](Reachability&) {
    thread = QThread::currentThread();
    ++calls;
  });
  ASSERT_TRUE(monitor->startMonitoring());
  // The read at start ran on the serial queue, and so did its announcement, before the start
  // returned.
  EXPECT_EQ(calls, 1);
  EXPECT_NE(thread.load(), QThread::currentThread());
  EXPECT_EQ(thread.load(), network->lastReadThread());
}

TEST(ReachabilityText, describesTheFlagsAsLetters) {
  auto network = FakeNetwork::install(reachable);
  auto monitor = mainQueueMonitor();
  // Before the first read there are no flags to spell out, so a fixed phrase stands in.
  EXPECT_EQ(monitor->flagsDescription(), "unavailable flags");
  ASSERT_TRUE(monitor->startMonitoring());
  EXPECT_EQ(monitor->flagsDescription(), "-R -------");
  // With every bit set the first position still shows a dash, so that dash does not depend on the
  // flags. The other letters each replace a dash of the text above.
  network->change(0xFFFFFFFF);
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->flags() == 0xFFFFFFFFu; }, 2000));
  EXPECT_EQ(monitor->flagsDescription(), "-R ctiCDld");
  EXPECT_EQ(Reachability::description(Connection::cellular), "Cellular");
  EXPECT_EQ(Reachability::description(Reachability::NetworkStatus::reachableViaWiFi), "WiFi");
}

// The flags this machine's routing table gives, read independently from /proc and /sys: a
// default route (destination 0.0.0.0, mask 0) through an interface that is up and running.
quint32 expectedFromProc() {
  // A table that cannot be opened gives the same 0 as a table without a usable default route.
  QFile routes(QStringLiteral("/proc/net/route"));
  if (!routes.open(QIODevice::ReadOnly)) return 0;
  routes.readLine();  // the header
  while (!routes.atEnd()) {
    // simplified turns tabs and padding into single spaces, so the split yields no empty columns.
    const QList<QByteArray> columns = routes.readLine().simplified().split(' ');
    // Column 1 is the destination, 3 the flags and 7 the mask, so at least eight columns must
    // exist before indexing.
    if (columns.size() < 8 || columns[1] != "00000000" || columns[7] != "00000000") continue;
    const unsigned flags = columns[3].toUInt(nullptr, 16);
    if (!(flags & 0x1)) continue;  // RTF_UP
    const QString device = QStringLiteral("/sys/class/net/") + QString::fromLatin1(columns[0]);
    QFile link(device + QStringLiteral("/flags")), state(device + QStringLiteral("/operstate"));
    if (!link.open(QIODevice::ReadOnly) || !state.open(QIODevice::ReadOnly)) continue;
    // The file holds text such as 0x1003. mid(2) drops the prefix, and 1003 in base 16 has bit 0x1
    // set (up) and bit 0x8 clear (not loopback).
    const unsigned linkFlags = link.readAll().trimmed().mid(2).toUInt(nullptr, 16);
    const QByteArray operstate = state.readAll().trimmed();
    // Running is the operational state "up" (or "unknown", for links that do not report one).
    const bool up = linkFlags & 0x1, loopback = linkFlags & 0x8;
    const bool running = operstate == "up" || operstate == "unknown";
    // One qualifying route decides the answer; a default route over a stopped link only moves the
    // search on.
    if (up && running && !loopback) return reachable;
  }
  return 0;
}

TEST(RoutingTable, readsThisMachinesRealRoutingTable) {
  // An empty factory puts the real source back in place of a fake one.
  platform::ReachabilityFlagSource::setFactoryForTesting({});
  const auto flags = platform::RoutingTable::reachabilityFlags();
  ASSERT_TRUE(flags) << std::strerror(errno);
  EXPECT_EQ(*flags, expectedFromProc());

  // A monitor over it gives the same answer.
  auto monitor = Reachability::create();
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(monitor->startMonitoring());
  EXPECT_EQ(monitor->flags(), expectedFromProc());
  EXPECT_EQ(monitor->isConnected(), expectedFromProc() != 0);
  monitor->endMonitoring();
  EXPECT_FALSE(monitor->notifierRunning());
}

// Changes come from the kernel's announcements. The test moves into a network namespace of its
// own (this process only), so the links and routes it makes touch nothing of the machine's.
TEST(RoutingTable, announcesEachChangeOfTheRoutesAndLinksOfAPrivateNetwork) {
  // The search is limited to these directories, because the sbin ones are often not on a user's
  // path.
  const QString ip =
      QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin"});
  if (ip.isEmpty()) GTEST_SKIP() << "no ip tool";
  // Must come before the monitor is made, so that whatever it opens belongs to the new namespace.
  // It needs privileges, hence the skip. The test does not switch back, so tests of the machine's
  // own table have to run earlier in the process.
  if (::unshare(CLONE_NEWNET) != 0)
    GTEST_SKIP() << "no private network namespace: " << std::strerror(errno);
  // Arguments are split at spaces, so none may contain one. A failed ASSERT here leaves only the
  // lambda; the test itself continues.
  auto run = [&](const QString& arguments) {
    QProcess process;
    process.start(ip, arguments.split(u' '));
    ASSERT_TRUE(process.waitForFinished(10000));
    ASSERT_EQ(process.exitCode(), 0)
        << arguments.toStdString() << ": " << process.readAllStandardError().toStdString();
  };

  platform::ReachabilityFlagSource::setFactoryForTesting({});
  auto monitor = mainQueueMonitor();
  Announcements seen;
  seen.watch(*monitor);
  ASSERT_TRUE(monitor->startMonitoring());
  // A new namespace has no default route, so the first announcement is unreachable with flags 0.
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.unreachable == 1; }, 2000));
  EXPECT_EQ(monitor->flags(), 0u);

  run("link set lo up");
  run("link add tv0 type veth peer name tv1");
  run("link set tv1 up");
  run("link set tv0 up");
  run("addr add 10.77.0.1/24 dev tv0");
  run("route add default via 10.77.0.2 dev tv0");
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.reachable == 1; }, 5000));
  EXPECT_EQ(monitor->currentConnection(), Connection::wifi);

  // The far end goes down: the route stays, but its link no longer runs.
  run("link set tv1 down");
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.unreachable == 2; }, 5000));
  EXPECT_EQ(monitor->currentConnection(), Connection::unavailable);

  // The route survived the outage, so raising the far end is enough to be reachable again.
  run("link set tv1 up");
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.reachable == 2; }, 5000));
  run("route del default");
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen.unreachable == 3; }, 5000));

  // Once ended, the monitor hears nothing more.
  monitor->endMonitoring();
  // This would make the network reachable a third time, so a monitor still listening would
  // announce it.
  run("route add default via 10.77.0.2 dev tv0");
  QTest::qWait(200);
  // Two reachable and three unreachable calls, all from before the end.
  EXPECT_EQ(seen.total(), 5);
}

}  // namespace
