// The workspace's running applications on this host: registrations of the current user only,
// per simulated Mac, with stale ones ignored and removed.

#include "ProtectionFixture.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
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

TEST_F(RunningApplications, neverFollowARegistrationThatBelongsToAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  ASSERT_TRUE(platform::Workspace::registerCurrentApplication());
  const QString record = folder() + QStringLiteral("/%1.json").arg(::getpid());
  ASSERT_EQ(::chown(QFile::encodeName(record).constData(), 65534, 65534), 0);
  EXPECT_TRUE(platform::Workspace().runningApplications().isEmpty());
  EXPECT_TRUE(QFile::exists(record));
}

}  // namespace
