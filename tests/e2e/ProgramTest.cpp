#include "support/ProgramProcess.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A home of its own for the real program, on the offscreen platform, with the default
// simulated Mac.
QProcessEnvironment ownHome(const QTemporaryDir& home) {
  QProcessEnvironment env = homeEnvironment(home.path(), home.filePath("runtime"));
  env.remove("TREVLIN_MAC_ROOT");
  return env;
}

TEST(Program, runsUntilSigtermAndThenEndsThroughTheTerminatePath) {
  QTemporaryDir home;
  ProgramProcess program(TREVLIN_PROGRAM, ownHome(home));
  ASSERT_TRUE(program.process.waitForStarted());
  // The end of launching prints the Google restore's answer.
  ASSERT_TRUE(program.waitForOutput("No user")) << program.output.constData();
  QTest::qWait(1700);  // past the start routing
  EXPECT_EQ(program.process.state(), QProcess::Running);

  program.process.terminate();
  ASSERT_TRUE(program.waitForEnd(10000));
  EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process.exitCode(), 0);
  EXPECT_TRUE(program.output.contains("applicationWillTerminate")) << program.output.constData();
}

}  // namespace
