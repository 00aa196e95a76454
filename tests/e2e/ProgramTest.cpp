#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The real program, in a home of its own, on the offscreen platform.
class Program {
 public:
  Program() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
    env.insert("XDG_DATA_HOME", home.filePath(".local/share"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    QDir().mkpath(home.filePath("runtime"));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.remove("TREVLIN_MAC_ROOT");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(TREVLIN_PROGRAM, {});
  }
  ~Program() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }

  bool waitForOutput(const QByteArray& text, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(text)) {
      if (deadline.hasExpired() || process.state() == QProcess::NotRunning) return false;
      process.waitForReadyRead(50);
      output += process.readAllStandardOutput();
    }
    return true;
  }

  QTemporaryDir home;
  QProcess process;
  QByteArray output;
};

TEST(Program, runsUntilSigtermAndThenEndsThroughTheTerminatePath) {
  Program program;
  ASSERT_TRUE(program.process.waitForStarted());
  // The end of launching prints the Google restore's answer.
  ASSERT_TRUE(program.waitForOutput("No user")) << program.output.constData();
  QTest::qWait(1700);  // past the start routing
  EXPECT_EQ(program.process.state(), QProcess::Running);

  program.process.terminate();
  ASSERT_TRUE(program.process.waitForFinished(10000));
  program.output += program.process.readAllStandardOutput();
  EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process.exitCode(), 0);
  EXPECT_TRUE(program.output.contains("applicationWillTerminate")) << program.output.constData();
}

}  // namespace
