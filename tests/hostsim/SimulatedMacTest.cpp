// The simulated Mac itself: its folders, the call log the stand-ins keep, and the stand-ins'
// refusal to run anywhere but in a laid-out simulated root.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace trevlin::hostsim::testing {
namespace {

// PATH is read before the fixture is made, so a constructor that changed the process's own
// environment would show up in the comparison below.
TEST(SimulatedMac, LaysOutTheMacFoldersAndToolsWithoutTouchingTheEnvironment) {
  const QByteArray pathBefore = qgetenv("PATH");
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();

  EXPECT_FALSE(qEnvironmentVariableIsSet(rootVariable));
  EXPECT_EQ(qgetenv("PATH"), pathBefore);
  EXPECT_TRUE(QFileInfo(mac.applicationsPath()).isDir());
  EXPECT_TRUE(QFileInfo(mac.launchAgentsPath()).isDir());
  EXPECT_EQ(mac.launchAgentsPath(), mac.rootPath() + "/Users/user/Library/LaunchAgents");
  EXPECT_EQ(mac.launchctlPath(), mac.rootPath() + "/bin/launchctl");
  EXPECT_TRUE(QFileInfo(mac.launchctlPath()).isExecutable());
  EXPECT_TRUE(QFileInfo(mac.toolsDir() + "/networksetup").isExecutable());
  EXPECT_TRUE(QDir(mac.zdotDir()).isEmpty());

  const QProcessEnvironment environment = mac.processEnvironment(cleanEnvironment());
  EXPECT_EQ(environment.value(rootVariable), mac.rootPath());
  EXPECT_EQ(environment.value("PATH"), mac.toolsDir() + ":/usr/bin:/bin");
  EXPECT_EQ(environment.value("ZDOTDIR"), mac.zdotDir());

  // Each fixture is a Mac of its own.
  SimulatedMac other;
  // Set while both fixtures exist, so any DNS state shared between them would show in the other's
  // list.
  ASSERT_TRUE(mac.setDnsServers("Wi-Fi", {"10.0.0.53"}));
  EXPECT_TRUE(other.dnsServers("Wi-Fi").isEmpty());
  EXPECT_NE(other.rootPath(), mac.rootPath());
}

TEST(SimulatedMac, ExportsItsVariablesOnlyWhenAsked) {
  const QByteArray pathBefore = qgetenv("PATH");
  {
    SimulatedMac mac;
    ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
    // From here the test process itself is changed. The ASSERT comes before this line, so an early
    // return cannot leave the variables set.
    mac.exportToEnvironment();
    EXPECT_EQ(qEnvironmentVariable(rootVariable), mac.rootPath());
    EXPECT_TRUE(qEnvironmentVariable("PATH").startsWith(mac.toolsDir() + ":"));
    EXPECT_EQ(qEnvironmentVariable("ZDOTDIR"), mac.zdotDir());
  }
  // Runs after the inner scope has destroyed the fixture, so later tests in this process start
  // with the old PATH.
  qputenv("PATH", pathBefore);
  qunsetenv(rootVariable);
  qunsetenv("ZDOTDIR");
}

TEST(SimulatedMac, RecordsEveryCallInOrderWithItsArguments) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  const QString agent = mac.launchAgentsPath() + "/com.mac.trevlin.plist";

  // zsh strips the quotes, so "Empty" arrives as Empty and the bridge name as one argument. The
  // last name holds a double quote and a real tab, which the log has to keep within a single
  // argument.
  for (const QString& commandLine :
       {QStringLiteral("networksetup -listallnetworkservices"),
        QStringLiteral("networksetup -getdnsservers \"Thunderbolt Bridge\""),
        QStringLiteral("networksetup -setdnsservers Wi-Fi \"Empty\""),
        QStringLiteral("networksetup -getdnsservers 'Wi\"Fx\t'")}) {
    ASSERT_TRUE(runShell(mac, commandLine).finished);
  }
  ASSERT_TRUE(runProcess(mac.launchctlPath(), {"load", agent},
                         mac.processEnvironment(cleanEnvironment()), true)
                  .finished);

  const QList<QStringList> expected = {
      {"networksetup", "-listallnetworkservices"},
      {"networksetup", "-getdnsservers", "Thunderbolt Bridge"},
      {"networksetup", "-setdnsservers", "Wi-Fi", "Empty"},
      {"networksetup", "-getdnsservers", "Wi\"Fx\t"},
      {"launchctl", "load", agent},
  };
  EXPECT_EQ(mac.calls(), expected);

  ASSERT_TRUE(mac.clearCalls());
  EXPECT_TRUE(mac.calls().isEmpty());
  ASSERT_TRUE(runShell(mac, "networksetup -getdnsservers Wi-Fi").finished);
  // The extra parentheses stop the preprocessor from splitting the braced list into several macro
  // arguments.
  EXPECT_EQ(mac.calls(), (QList<QStringList>{{"networksetup", "-getdnsservers", "Wi-Fi"}}));
}

struct RootCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  // Builds the value of the root variable from an empty temporary folder; no value: unset.
  std::function<std::optional<QString>(const QString& emptyDir)> root;
  QString problem;
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

// Each kind of value gets past one more check: missing or empty, then not absolute, then absolute
// and existing but not laid out. An empty value is expected to be reported as unset.
const std::vector<RootCase> rootCases = {
    {"Unset", [](const QString&) { return std::optional<QString>(); },
     "TREVLIN_MAC_ROOT is not set"},
    {"Empty", [](const QString&) { return std::optional<QString>(""); },
     "TREVLIN_MAC_ROOT is not set"},
    {"Relative", [](const QString&) { return std::optional<QString>("Mac"); },
     "TREVLIN_MAC_ROOT must be an absolute path"},
    {"NotASimulatedMac", [](const QString& emptyDir) { return std::optional<QString>(emptyDir); },
     "TREVLIN_MAC_ROOT is not a simulated Mac"},
};

class ToolRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(ToolRootTest, RefusesToRunOutsideASimulatedMac) {
  SimulatedMac mac;  // only for the tools' paths
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  QTemporaryDir emptyDir;
  ASSERT_TRUE(emptyDir.isValid());
  QProcessEnvironment environment = mac.processEnvironment(cleanEnvironment());
  environment.remove(rootVariable);
  if (const auto root = GetParam().root(emptyDir.path())) environment.insert(rootVariable, *root);

  const std::vector<std::pair<QString, QStringList>> runs = {
      {"/bin/zsh", {"-c", "networksetup -setdnsservers Wi-Fi 10.0.0.53"}},
      {mac.launchctlPath(), {"load", mac.launchAgentsPath()}},
  };
  for (const auto& [program, arguments] : runs) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ToolResult result = runProcess(program, arguments, environment, false);
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.output.isEmpty()) << result.output.toStdString();
    EXPECT_TRUE(result.errors.contains(GetParam().problem)) << result.errors.toStdString();
    // zsh -c exits with the status of its last command, so the tool's failure shows through the
    // shell too.
    EXPECT_NE(result.exitCode, 0);
  }
  // Matters most for NotASimulatedMac, where this folder was the root: the refusing tool must
  // leave nothing in it.
  EXPECT_TRUE(QDir(emptyDir.path()).isEmpty());
  EXPECT_TRUE(mac.calls().isEmpty());
  EXPECT_TRUE(mac.loadedAgents().isEmpty());
}

// Gives names such as Roots/ToolRootTest.RefusesToRunOutsideASimulatedMac/Relative.
INSTANTIATE_TEST_SUITE_P(Roots, ToolRootTest, ::testing::ValuesIn(rootCases),
                         [](const auto& testInfo) { return testInfo.param.name; });

}  // namespace
}  // namespace trevlin::hostsim::testing
