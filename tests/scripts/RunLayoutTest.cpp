// The folders of scripts/run.sh's runs as the script itself lays them out (scripts/run-layout.sh,
// which it sources), over a temporary build folder: the Mac that build/simmac acts on.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "hostsim/ToolProcess.h"

namespace {

using trevlin::hostsim::testing::cleanEnvironment;
using trevlin::hostsim::testing::runProcess;
using trevlin::hostsim::testing::ToolResult;

// Runs `commands` in bash with the run command's layout sourced for the build folder `build`.
ToolResult inRunLayout(const QString& build, const QString& commands) {
  return runProcess(QStringLiteral("/bin/bash"),
                    {QStringLiteral("-c"),
                     QStringLiteral("set -euo pipefail; build_dir=$1; . \"$0\"; ") + commands,
                     QStringLiteral(TREVLIN_RUN_LAYOUT), build},
                    cleanEnvironment(), false);
}

TEST(RunLayout, simmacInABuildFolderActsOnTheMacOfThatFoldersRuns) {
  QTemporaryDir build;
  ASSERT_TRUE(build.isValid());
  const QString simmac = build.filePath("simmac");
  ASSERT_TRUE(QFile::copy(QStringLiteral(TREVLIN_SIMMAC_BIN), simmac));
  const ToolResult layout = inRunLayout(build.path(), "printf %s \"$mac_root\"");
  ASSERT_EQ(layout.exitCode, 0) << layout.errors.toStdString();
  const QString mac = layout.output;
  ASSERT_TRUE(mac.startsWith(build.path() + "/run/")) << mac.toStdString();

  // As the README types it: no --root, no TREVLIN_MAC_ROOT.
  const ToolResult added = runProcess(simmac, {"add-app", "Lucky Dice"}, cleanEnvironment(), false);
  EXPECT_EQ(added.exitCode, 0) << added.errors.toStdString();
  EXPECT_EQ(added.output, mac + "/Applications/Lucky Dice.app\n");
  EXPECT_TRUE(QFileInfo(mac + "/usr/sbin/networksetup").isExecutable());
  const ToolResult help = runProcess(simmac, {"--help"}, cleanEnvironment(), false);
  EXPECT_TRUE(help.output.contains("(" + mac + ")")) << help.output.toStdString();
  EXPECT_EQ(QDir(build.filePath("run")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"home"})
      << "nothing beside the run's home";
}

}  // namespace
