// The launchctl stand-in, started directly with its arguments as the application starts it:
// what it prints on each stream, its exit status, and which agents it holds as loaded.

#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace trevlin::hostsim::testing {
namespace {

const QByteArray agentPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>Label</key>
  <string>com.mac.trevlin</string>
</dict>
</plist>
)";

// In the steps, "%1" stands for the agent's path in the simulated home.
struct Step {
  QStringList arguments;
  QString output;
  QString errors;
  bool succeeds = true;
};

struct LaunchctlCase {
  std::string name;
  std::optional<QByteArray> agentContent;  // no value: no file at the agent's path
  std::function<void(SimulatedMac&)> setUp;
  std::vector<Step> steps;
  bool loadedAfter = false;
};

void PrintTo(const LaunchctlCase& c, std::ostream* os) { *os << c.name; }

const std::vector<LaunchctlCase> cases = {
    {"LoadsSilently", agentPlist, nullptr, {{{"load", "%1"}, "", ""}}, true},
    {"UnloadsWhatWasLoaded",
     agentPlist,
     nullptr,
     {{{"load", "%1"}, "", ""}, {{"unload", "%1"}, "", ""}},
     false},
    {"FailsToLoadAMissingFile",
     std::nullopt,
     nullptr,
     {{{"load", "%1"}, "", "%1: No such file or directory\n", false}},
     false},
    {"ReportsAnAgentAlreadyLoaded",
     agentPlist,
     nullptr,
     {{{"load", "%1"}, "", ""}, {{"load", "%1"}, "", "%1: service already loaded\n", false}},
     true},
    {"ReportsAMalformedFile",
     QByteArray("<plist><dict>"),
     nullptr,
     {{{"load", "%1"}, "", "%1: Invalid property list\n", false}},
     false},
    {"ReportsUnloadingWhatIsNotLoaded",
     agentPlist,
     nullptr,
     {{{"unload", "%1"}, "", "%1: Could not find specified service\n", false}},
     false},
    {"QuietLoadStillFails",
     std::nullopt,
     [](SimulatedMac& mac) { ASSERT_TRUE(mac.setQuiet("launchctl", "load")); },
     {{{"load", "%1"}, "", "", false}},
     false},
};

class LaunchctlTest : public ::testing::TestWithParam<LaunchctlCase> {};

TEST_P(LaunchctlTest, LoadsAndUnloads) {
  const LaunchctlCase& c = GetParam();
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  const QString agent = mac.launchAgentsPath() + "/com.mac.trevlin.plist";
  if (c.agentContent) {
    QFile file(agent);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*c.agentContent);
  }
  if (c.setUp) c.setUp(mac);
  if (::testing::Test::HasFatalFailure()) return;

  const QProcessEnvironment environment = mac.processEnvironment(cleanEnvironment());
  for (const Step& step : c.steps) {
    QStringList arguments;
    for (const QString& argument : step.arguments)
      arguments << QString(argument).replace("%1", agent);
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ToolResult result = runProcess(mac.launchctlPath(), arguments, environment, false);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.output, QString(step.output).replace("%1", agent));
    EXPECT_EQ(result.errors, QString(step.errors).replace("%1", agent));
    EXPECT_EQ(result.exitCode == 0, step.succeeds) << "exit status " << result.exitCode;
  }
  EXPECT_EQ(mac.loadedAgents(), c.loadedAfter ? QStringList{agent} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Forms, LaunchctlTest, ::testing::ValuesIn(cases),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(LaunchctlUsage, RejectsOtherSubcommandsAndMissingPaths) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  const QProcessEnvironment environment = mac.processEnvironment(cleanEnvironment());
  for (const QStringList& arguments :
       {QStringList{}, QStringList{"load"}, QStringList{"bootstrap", "gui/501"}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ToolResult result = runProcess(mac.launchctlPath(), arguments, environment, false);
    ASSERT_TRUE(result.finished);
    EXPECT_TRUE(result.output.isEmpty());
    EXPECT_TRUE(result.errors.contains("Usage: launchctl load <path>"))
        << result.errors.toStdString();
    EXPECT_NE(result.exitCode, 0);
  }
  EXPECT_TRUE(mac.loadedAgents().isEmpty());
}

}  // namespace
}  // namespace trevlin::hostsim::testing
