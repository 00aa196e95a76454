// The folders of scripts/run.sh's runs as the script itself lays them out (scripts/run-layout.sh,
// which it sources), over a temporary build folder: the Mac that build/simmac acts on, and what
// --fresh keeps of earlier runs.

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

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
         file.write(bytes) == bytes.size();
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

TEST(RunLayout, everyFreshStartKeepsTheEarlierAccountsAndHomeInANewFolder) {
  QTemporaryDir build;
  ASSERT_TRUE(build.isValid());
  const QString run = build.filePath("run");
  const auto fresh = [&] {
    const ToolResult result = inRunLayout(build.path(), "keep_earlier_run");
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    return result.output;
  };
  const auto useOnce = [&](const QByteArray& accounts, const QByteArray& preferences) {
    ASSERT_TRUE(writeFile(run + "/server-state.json", accounts));
    ASSERT_TRUE(writeFile(run + "/home/.config/trevlin.plist", preferences));
  };

  useOnce("three accounts", "signed in as ann");
  EXPECT_EQ(fresh(), run + "/old/1\n");
  EXPECT_FALSE(QFileInfo::exists(run + "/server-state.json"));
  EXPECT_FALSE(QFileInfo::exists(run + "/home"));
  useOnce("no account", "signed out");
  EXPECT_EQ(fresh(), run + "/old/2\n");
  ASSERT_TRUE(QDir().mkpath(run + "/old/9"));  // a folder kept by hand, or a number left over
  ASSERT_TRUE(writeFile(run + "/server-state.json", "damaged"));
  EXPECT_EQ(fresh(), run + "/old/10\n") << "only the state file";
  EXPECT_EQ(fresh(), "") << "nothing left to keep";

  EXPECT_EQ(contents(run + "/old/1/server-state.json"), "three accounts");
  EXPECT_EQ(contents(run + "/old/1/home/.config/trevlin.plist"), "signed in as ann");
  EXPECT_EQ(contents(run + "/old/2/server-state.json"), "no account");
  EXPECT_EQ(contents(run + "/old/2/home/.config/trevlin.plist"), "signed out");
  EXPECT_EQ(contents(run + "/old/10/server-state.json"), "damaged");
  EXPECT_TRUE(QDir(run + "/old/9").isEmpty());
  EXPECT_EQ(QDir(run + "/old").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);
}

}  // namespace
