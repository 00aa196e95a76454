/*
 * Runs real programs through StartedProcess and checks what is reported: output, exit status, and
 * whether the launch worked. Most tests go through runToEnd, which drives an event loop until the
 * callback fires; the last two delete the process object early and check that the program is gone
 * and the callback stays silent.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include <optional>

namespace {

// Starts a program and runs the event loop until it has been reported (at most 10 s); counts
// the reports.
struct Reported {
  // Stays empty when the time limit ends the wait, which keeps "never reported" apart from a
  // reported launch failure.
  std::optional<platform::ProcessResult> result;
  int reports = 0;
  bool reportedDuringStart = false;
};

Reported runToEnd(const QString& program, const QStringList& arguments, const QByteArray& input) {
  Reported run;
  QEventLoop loop;
  // True only while start is running, so the callback can tell whether it was called from inside
  // start.
  bool starting = true;
  auto* process = platform::StartedProcess::start(
      program, arguments, input,
      [&](const platform::ProcessResult& result) {
        run.result = result;
        ++run.reports;
        if (starting) run.reportedDuringStart = true;
        loop.quit();
      },
      nullptr);
  starting = false;
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  // A quit sent before exec has no effect on the loop, so a report made during start must skip
  // exec or the wait would last the full 10 s.
  if (!run.result) loop.exec();
  // Any second report would arrive now.
  QCoreApplication::processEvents();
  // The callback holds references to this function's locals, so the process must go before they
  // do.
  delete process;
  return run;
}

struct Case {
  const char* name;
  QString program;
  QStringList arguments;
  QByteArray input;
  bool launched;
  QByteArray output;
  int exitStatus;
};

// Keeps failure messages to the case's name; the input alone can be a megabyte.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StartedProcessCases : public ::testing::TestWithParam<Case> {};

TEST_P(StartedProcessCases, reportsOutputAndEndOnceFromTheEventLoop) {
  const Case& c = GetParam();
  const Reported run = runToEnd(c.program, c.arguments, c.input);
  ASSERT_TRUE(run.result) << "never reported";
  EXPECT_EQ(run.reports, 1);
  EXPECT_FALSE(run.reportedDuringStart);
  EXPECT_EQ(run.result->launched, c.launched);
  // An error text is present exactly when the launch failed.
  EXPECT_EQ(run.result->launched, run.result->error.isEmpty()) << run.result->error.toStdString();
  // Compared inside EXPECT_TRUE so that a mismatch prints the size and the first 80 bytes, not the
  // whole output.
  EXPECT_TRUE(run.result->output == c.output)
      << run.result->output.size() << " bytes: " << run.result->output.left(80).toStdString();
  EXPECT_EQ(run.result->exitStatus, c.exitStatus);
}

const QByteArray bigInput(1 << 20, 'x');  // far more than a pipe holds

// A program ended by a signal reports 128 plus its number, so SIGKILL gives 137; one that could
// not be launched reports -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartedProcessCases,
    ::testing::Values(
        Case{"inputComesBackOnOutput", "/bin/cat", {}, "hello\n", true, "hello\n", 0},
        Case{"inputLargerThanAPipe", "/bin/cat", {}, bigInput, true, bigInput, 0},
        Case{"noInputIsAnEmptyClosedInput", "/bin/cat", {}, {}, true, {}, 0},
        Case{"standardErrorIsNotKept",
             "/bin/sh",
             {"-c", "echo err >&2; echo out"},
             {},
             true,
             "out\n",
             0},
        Case{"exitCode", "/bin/sh", {"-c", "printf partial; exit 3"}, {}, true, "partial", 3},
        Case{"endedBySignal", "/bin/sh", {"-c", "kill -9 $$"}, {}, true, {}, 128 + SIGKILL},
        // The program leaves without reading: the rest of the input is dropped, and this
        // process is not ended by the broken pipe.
        Case{"programThatReadsNothing", "/bin/sh", {"-c", "exit 0"}, bigInput, true, {}, 0},
        Case{"missingProgram", "/nonexistent/program", {}, "x", false, {}, -1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StartedProcess, waitsForTheProgramToEndAfterItClosesItsOutput) {
  QElapsedTimer clock;
  clock.start();
  // The shell closes its output at once but lives for another 0.3 s, so the end of output must not
  // be taken for the end of the program. The 250 ms bound leaves some slack.
  const Reported run = runToEnd("/bin/sh", {"-c", "exec >&-; sleep 0.3; exit 4"}, {});
  ASSERT_TRUE(run.result);
  EXPECT_GE(clock.elapsed(), 250);
  EXPECT_EQ(run.result->exitStatus, 4);
}

TEST(StartedProcess, passesThisProcessEnvironment) {
  qputenv("TREVLIN_STARTED_PROCESS_TEST", "from the parent");
  const Reported run =
      runToEnd("/bin/sh", {"-c", "printf %s \"$TREVLIN_STARTED_PROCESS_TEST\""}, {});
  qunsetenv("TREVLIN_STARTED_PROCESS_TEST");
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->output, "from the parent");
}

TEST(StartedProcess, destroyingItEndsTheProgramWithoutAReport) {
  QTemporaryDir dir;
  const QString pidFile = dir.filePath("pid");
  int reports = 0;
  // The argument after the script becomes $0, here the pid file. exec keeps the shell's pid, so
  // the number written is that of sleep itself.
  auto* process = platform::StartedProcess::start(
      "/bin/sh", {"-c", "echo $$ > \"$0\"; exec sleep 30", pidFile}, {},
      [&](const platform::ProcessResult&) { ++reports; }, nullptr);
  QElapsedTimer clock;
  clock.start();
  QByteArray pid;
  while (clock.elapsed() < 5000) {
    QFile file(pidFile);
    if (file.open(QIODevice::ReadOnly)) pid = file.readAll().trimmed();
    // The shell creates the file before it writes the pid, so an empty file means try again.
    if (!pid.isEmpty()) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  ASSERT_FALSE(pid.isEmpty());
  ASSERT_EQ(::kill(pid.toInt(), 0), 0);
  delete process;
  // Signal 0 only asks whether the pid exists. An ended child that nobody has waited for still
  // exists, so delete must also have collected it.
  EXPECT_NE(::kill(pid.toInt(), 0), 0) << "the program outlived its process object";
  QCoreApplication::processEvents();
  EXPECT_EQ(reports, 0);
}

TEST(StartedProcess, destroyingItAtOnceLeavesNoProgramBehindAndNoReport) {
  for (int round = 0; round < 20; ++round) {
    int reports = 0;
    auto* process = platform::StartedProcess::start(
        "/bin/sh", {"-c", "exec sleep 30"}, "input",
        [&](const platform::ProcessResult&) { ++reports; }, nullptr);
    delete process;
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
    // Every child of this process has been ended and waited for.
    errno = 0;
    // With WNOHANG a running child would give 0 and an uncollected one its pid; only having no
    // children at all gives -1 with ECHILD.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
}

}  // namespace
