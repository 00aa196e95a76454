// The workspace's running applications on this host: registrations of the current user only,
// per simulated Mac, with stale ones ignored and removed, and the request that asks one to quit.

#include "ProtectionFixture.h"
#include "platform/Workspace.h"
#include "support/AppHarness.h"
#include "support/SocketPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using protection_testing::ExportedMac;

qint64 startTimeOf(qint64 pid) {
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = file.readAll();
  return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(19).toLongLong();
}

class RunningApplications : public ::testing::Test {
 protected:
  RunningApplications() {
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  }

  void writeRecord(qint64 pid, qint64 startTime) {
    QFile file(folder() + QStringLiteral("/%1.json").arg(pid));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"pid", pid},
                                         {"startTime", startTime},
                                         {"bundleIdentifier", "com.mac.trevlin"},
                                         {"localizedName", "TREVLIN"}})
                   .toJson());
  }

  QList<qint64> listedPids() const {
    QList<qint64> pids;
    for (const auto& application : platform::Workspace().runningApplications())
      pids << application.processIdentifier();
    return pids;
  }

  static QString folder() { return platform::Workspace::runningApplicationsFolder(); }

  ExportedMac env;
  QTemporaryDir runtime;
};

TEST_F(RunningApplications, listTheRegisteredCopyOfThisUserWithItsIdentifierAndName) {
  EXPECT_TRUE(platform::Workspace().runningApplications().isEmpty());
  ASSERT_TRUE(platform::Workspace::registerCurrentApplication());
  const auto listed = platform::Workspace().runningApplications();
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed.first().processIdentifier(), ::getpid());
  EXPECT_EQ(listed.first().bundleIdentifier(), "com.mac.trevlin");
  EXPECT_EQ(listed.first().localizedName(), "TREVLIN");
  EXPECT_TRUE(folder().startsWith(runtime.path() + "/"));
  EXPECT_EQ(QFileInfo(folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  // Another simulated Mac is another machine: its copies are not listed here.
  ExportedMac other;
  EXPECT_TRUE(platform::Workspace().runningApplications().isEmpty());
}

TEST_F(RunningApplications, ignoreAndRemoveRegistrationsOfEndedProcesses) {
  ASSERT_TRUE(platform::Workspace::registerCurrentApplication());
  QProcess ended;
  ended.start("/bin/true");
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 deadPid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  QProcess running;
  running.start("/bin/sleep", {"30"});
  ASSERT_TRUE(running.waitForStarted());
  const qint64 livePid = running.processId();

  writeRecord(deadPid, 1);
  QFile(folder() + QStringLiteral("/%1.sock").arg(deadPid)).open(QIODevice::WriteOnly);
  writeRecord(livePid, startTimeOf(livePid) + 1);  // the number now names another process

  EXPECT_EQ(listedPids(), QList<qint64>{::getpid()});
  EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/%1.json").arg(deadPid)));
  EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/%1.sock").arg(deadPid)));
  EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/%1.json").arg(livePid)));

  // The same process with its own start time is listed (oldest first), but without a socket
  // of its own it cannot be asked anything.
  writeRecord(livePid, startTimeOf(livePid));
  EXPECT_EQ(listedPids(), QList<qint64>({::getpid(), livePid}));
  EXPECT_FALSE(platform::Workspace().runningApplications().last().terminate());
  running.kill();
  running.waitForFinished();
}

TEST_F(RunningApplications, terminateSendsOnlyToTheListedProcessAndWaitsForRoomAtMostTwoSeconds) {
  QProcess running;
  running.start("/bin/sleep", {"30"});
  ASSERT_TRUE(running.waitForStarted());
  const qint64 livePid = running.processId();
  ASSERT_EQ(::mkdir(QFile::encodeName(folder()).constData(), 0700), 0);
  writeRecord(livePid, startTimeOf(livePid));
  const auto listed = platform::Workspace().runningApplications();
  ASSERT_EQ(listed.size(), 1);
  const platform::RunningApplication application = listed.first();

  // This test process listens at the listed process's socket, with room for one pending
  // connection.
  const QString socket = folder() + QStringLiteral("/%1.sock").arg(livePid);
  const QByteArray path = QFile::encodeName(socket);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), qsizetype(sizeof address.sun_path));
  std::memcpy(address.sun_path, path.constData(), path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  // Takes the oldest pending connection and tells what it carried before it ended; nothing
  // when there is none.
  const auto takePending = [listener]() -> std::optional<QByteArray> {
    const int taken = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (taken < 0) return std::nullopt;
    QByteArray carried;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::recv(taken, buffer, sizeof buffer, 0)) > 0) carried.append(buffer, got);
    ::close(taken);
    return carried;
  };

  // The socket answers, but from another process: the request is not sent.
  EXPECT_FALSE(application.terminate());
  EXPECT_EQ(takePending(), QByteArray());

  // While the listener's queue is full the connection is tried again, and made once room is.
  SocketPeer filler = SocketPeer::local(socket);
  ASSERT_TRUE(filler.isConnected());
  std::thread makeRoom([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(takePending());
  });
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(application.terminate());
  const qint64 waited = timer.elapsed();
  makeRoom.join();
  EXPECT_GE(waited, 250);
  EXPECT_EQ(takePending(), QByteArray()) << "the connection made once there was room";

  // No room ever: it gives up.
  SocketPeer again = SocketPeer::local(socket);
  ASSERT_TRUE(again.isConnected());
  timer.restart();
  EXPECT_FALSE(application.terminate());
  EXPECT_GE(timer.elapsed(), 1500);
  EXPECT_LT(timer.elapsed(), 4000);

  ::close(listener);
  running.kill();
  running.waitForFinished();
}

TEST_F(RunningApplications, noSocketOfTheRegistrationReachesAChildProcess) {
  ASSERT_TRUE(platform::Workspace::registerCurrentApplication());
  const QString path = folder() + QStringLiteral("/%1.sock").arg(::getpid());
  SocketPeer peer = SocketPeer::local(path);
  ASSERT_TRUE(peer.isConnected());
  // The listener and the connection it took.
  ASSERT_TRUE(waitUntil([&] { return ownLocalSockets(path).size() == 2; }));

  EXPECT_TRUE(noneReachesAChild(ownLocalSockets(path)));
}

TEST_F(RunningApplications, neverFollowARegistrationThatBelongsToAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  ASSERT_TRUE(platform::Workspace::registerCurrentApplication());
  const QString record = folder() + QStringLiteral("/%1.json").arg(::getpid());
  ASSERT_EQ(::chown(QFile::encodeName(record).constData(), 65534, 65534), 0);
  EXPECT_TRUE(platform::Workspace().runningApplications().isEmpty());
  EXPECT_TRUE(QFile::exists(record));
}

TEST_F(RunningApplications, aRegistrationFolderOfAnotherUserGivesWayToOneInTheDataFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
  const QString taken = folder();
  ASSERT_TRUE(taken.startsWith(runtime.path() + "/"));
  ASSERT_EQ(::mkdir(QFile::encodeName(taken).constData(), 0700), 0);
  ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);

  ASSERT_TRUE(platform::Workspace::registerCurrentApplication());
  EXPECT_TRUE(folder().startsWith(
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/trevlin/"));
  EXPECT_EQ(QFileInfo(folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(listedPids(), QList<qint64>{::getpid()});
  EXPECT_TRUE(QDir(taken).isEmpty());
}

}  // namespace
