// One running copy: two copies of the real program on one simulated Mac; the copy that starts
// second asks the first to quit, which it does through its own terminate path.

#include "ProtectionFixture.h"
#include "support/ProgramProcess.h"
#include "support/SocketPeer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include <pwd.h>
#include <unistd.h>

namespace {

class Copy : public ProgramProcess {
 public:
  explicit Copy(const QProcessEnvironment& environment)
      : ProgramProcess(TREVLIN_PROGRAM, environment) {}
};

class SingleInstance : public ::testing::Test, protected ProgramHome {
 protected:
  QString registry() const {
    const QStringList folders = QDir(runtime.path()).entryList({"trevlin-apps-*"}, QDir::Dirs);
    return folders.size() == 1 ? runtime.filePath(folders.first()) : QString();
  }
};

TEST_F(SingleInstance, theSecondCopyAsksTheFirstToQuitAndStaysRunning) {
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  auto first = std::make_unique<Copy>(environment);
  ASSERT_TRUE(first->waitForOutput("Load Plist - ")) << first->output.constData();
  const QString folder = registry();
  ASSERT_FALSE(folder.isEmpty());
  const qint64 firstPid = first->process.processId();
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/%1.json").arg(firstPid)));

  // A copy that was killed left its registration behind.
  QProcess ended;
  ended.start("/bin/true");
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 deadPid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());
  const QString stale = folder + QStringLiteral("/%1.json").arg(deadPid);
  QFile record(stale);
  ASSERT_TRUE(record.open(QIODevice::WriteOnly));
  record.write(QJsonDocument(QJsonObject{{"pid", deadPid},
                                         {"startTime", 1},
                                         {"bundleIdentifier", "com.mac.trevlin"},
                                         {"localizedName", "TREVLIN"}})
                   .toJson());
  record.close();

  Copy second(environment);
  ASSERT_TRUE(second.waitForOutput("Load Plist - ")) << second.output.constData();

  ASSERT_TRUE(first->waitForEnd()) << "the first copy is still running";
  EXPECT_EQ(first->process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first->process.exitCode(), 0);
  // It quit through its terminate path, which loads the launch agent again.
  const QByteArray tail = first->output.mid(first->output.indexOf("Load Plist - ") + 1);
  EXPECT_TRUE(tail.contains("applicationWillTerminate\nLoad Plist - "))
      << first->output.constData();
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/%1.json").arg(firstPid)));
  EXPECT_FALSE(QFile::exists(stale));

  QTest::qWait(500);
  EXPECT_EQ(second.process.state(), QProcess::Running);
  EXPECT_FALSE(second.output.contains("applicationWillTerminate"));
  const QString agent = mac.launchAgentsPath() + "/com.mac.trevlin.plist";
  const QStringList load{"launchctl", "load", agent};
  EXPECT_EQ(mac.calls().count(load), 3);  // each launch, and the first copy's termination

  second.process.terminate();
  ASSERT_TRUE(second.waitForEnd());
  EXPECT_EQ(second.process.exitCode(), 0);
  EXPECT_TRUE(QDir(folder).entryList({"*.json"}, QDir::Files).isEmpty());
}

TEST_F(SingleInstance, aCopyQuitsOnlyForAWholeTerminateLineWhateverItsPeersSendBefore) {
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  Copy copy(environment);
  ASSERT_TRUE(copy.waitForOutput("Load Plist - ")) << copy.output.constData();
  const qint64 pid = copy.process.processId();
  const QString socket = registry() + QStringLiteral("/%1.sock").arg(pid);

  // A peer that never sends anything stays connected throughout.
  SocketPeer silent = SocketPeer::local(socket);
  ASSERT_TRUE(silent.isConnected());
  {
    // Lines that are not the request, among them a line too long to be one that ends like it.
    SocketPeer peer = SocketPeer::local(socket);
    const QByteArray lines = QByteArrayLiteral("TERMINATE\nterminate\r\n terminate\n") +
                             QByteArray("\0terminate\n", 11) + QByteArray(63, 'x') + "terminate\n" +
                             QByteArray(300, '\xff') + "\n";
    ASSERT_TRUE(peer.send(lines));
  }
  {
    // The request without its line feed: the stream ends first.
    SocketPeer peer = SocketPeer::local(socket);
    ASSERT_TRUE(peer.send("terminate"));
  }
  // A line that does not end is read and dropped, not kept.
  SocketPeer endless = SocketPeer::local(socket);
  ASSERT_TRUE(endless.isConnected());
  const qint64 before = residentKiB(pid);
  ASSERT_TRUE(endless.sendRepeated('x', qsizetype(32) << 20));
  EXPECT_LT(residentKiB(pid) - before, 16 * 1024);

  QTest::qWait(300);
  copy.output += copy.process.readAllStandardOutput();
  ASSERT_EQ(copy.process.state(), QProcess::Running);
  EXPECT_FALSE(copy.output.contains("applicationWillTerminate")) << copy.output.constData();

  // Once that line ends, the same peer's next one is the request.
  ASSERT_TRUE(endless.send("\nterminate\n"));
  ASSERT_TRUE(copy.waitForEnd()) << "the copy is still running";
  EXPECT_EQ(copy.process.exitCode(), 0);
  EXPECT_TRUE(copy.output.contains("applicationWillTerminate")) << copy.output.constData();
  EXPECT_FALSE(QFile::exists(socket));
  EXPECT_FALSE(QFile::exists(registry() + QStringLiteral("/%1.json").arg(pid)));
}

// With XDG_RUNTIME_DIR unset, the runtime folder is one under the temporary folder, named after
// the user, that another user made beforehand.
class SingleInstanceWithoutRuntimeFolder : public SingleInstance {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a folder of another user";
    ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", temporary.path());
    taken = temporary.filePath(QStringLiteral("runtime-") +
                               QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
    ASSERT_TRUE(takeFolder(taken));
  }

  // Makes `path` (and its parents) as another user's folder.
  static bool takeFolder(const QString& path) {
    return QDir().mkpath(path) && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
  }

  QTemporaryDir temporary;
  QString taken;
};

TEST_F(SingleInstanceWithoutRuntimeFolder, theSecondCopyStillAsksTheFirstToQuit) {
  auto first = std::make_unique<Copy>(environment);
  ASSERT_TRUE(first->waitForOutput("Load Plist - ")) << first->output.constData();
  Copy second(environment);
  ASSERT_TRUE(second.waitForOutput("Load Plist - ")) << second.output.constData();

  ASSERT_TRUE(first->waitForEnd()) << "two copies run side by side";
  EXPECT_EQ(first->process.exitCode(), 0);
  EXPECT_TRUE(first->output.contains("applicationWillTerminate")) << first->output.constData();
  QTest::qWait(300);
  EXPECT_EQ(second.process.state(), QProcess::Running);
  // The copies kept to a private folder of the user's own; the other user's is left as it is.
  const QStringList registrations =
      QDir(home.filePath(".local/share/trevlin")).entryList({"trevlin-apps-*"}, QDir::Dirs);
  ASSERT_EQ(registrations.size(), 1);
  EXPECT_TRUE(
      QFile::exists(home.filePath(".local/share/trevlin/" + registrations.first() +
                                  QStringLiteral("/%1.json").arg(second.process.processId()))));
  EXPECT_TRUE(QDir(taken).isEmpty());
}

TEST_F(SingleInstanceWithoutRuntimeFolder, aCopyWithNoPrivateFolderAtAllDoesNotStart) {
  // The folder in the user's data folder is another user's too.
  const QByteArray macHash = QCryptographicHash::hash(
      QFile::encodeName(QDir::cleanPath(environment.value("TREVLIN_MAC_ROOT"))),
      QCryptographicHash::Sha1);
  ASSERT_TRUE(takeFolder(home.filePath(".local/share/trevlin/trevlin-apps-") +
                         QString::fromLatin1(macHash.toHex().left(16))));

  QProcess copy;
  copy.setProcessEnvironment(environment);
  copy.setProcessChannelMode(QProcess::MergedChannels);
  copy.start(TREVLIN_PROGRAM, {});
  ASSERT_TRUE(copy.waitForFinished(15000));
  const QByteArray output = copy.readAll();
  EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(copy.exitCode(), 1);
  EXPECT_TRUE(
      output.contains("This copy cannot be listed among the running copies (no folder "
                      "private to this user); it ends"))
      << output.constData();
  EXPECT_FALSE(output.contains("Load Plist - "));
}

}  // namespace
