// The osascript stand-in, started directly with its arguments as the application starts it:
// the bundle identifier of an application named by the run argument, and quit requests.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace trevlin::hostsim::testing {
namespace {

// Passes a fixed script and an application's name as separate arguments, so the quotes or
// semicolons in a name never become script text. The table checks identifier lookups along with
// the call log, and the tests after it check which quit requests are recorded and which calls are
// refused. Two helpers build the argument list and start the tool. The last test starts no tool:
// it reads the file in which the Mac keeps activations.
const QStringList lookupScript = {"on run argv", "return id of application (item 1 of argv)",
                                  "end run"};
const QStringList quitScript = {"on run argv", "tell application (item 1 of argv) to quit",
                                "end run"};

// Puts "-e" before each script line and "--" before the names: quitScript with {"Safari"} gives
// eight items, the last two being "--" and "Safari". The "--" ends the options, which is why a
// name such as "-e" can be looked up as a name.
QStringList toolArguments(const QStringList& script, const QStringList& arguments) {
  QStringList all;
  for (const QString& line : script) all << "-e" << line;
  return all << "--" << arguments;
}

ToolResult osascript(const SimulatedMac& mac, const QStringList& script,
                     const QStringList& arguments) {
  return runProcess(mac.osascriptPath(), toolArguments(script, arguments),
                    mac.processEnvironment(cleanEnvironment()), false);
}

struct LookupCase {
  std::string name;
  QString argument;
  QString output;       // standard output
  bool executionError;  // standard error reports an execution error, status 1
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class OsascriptLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(OsascriptLookup, AnswersTheIdentifierFromTheBundlesInfoPlist) {
  const LookupCase& c = GetParam();
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  // An empty result would mean that the bundle was not created, and the rows that expect an error
  // would then pass for the wrong reason.
  ASSERT_FALSE(mac.installApplication("Safari.app", "com.apple.Safari").isEmpty());
  ASSERT_FALSE(mac.installApplication("Say \"Hi\"; quit.app", "com.example.say-hi").isEmpty());
  // The bundle exists but has an empty identifier, so the lookup has to fail and not print an
  // empty line.
  ASSERT_FALSE(mac.installApplication("NoIdentifier.app", "").isEmpty());
  // A plain folder among the applications, without the ".app" ending.
  ASSERT_TRUE(QDir().mkpath(mac.applicationsPath() + "/Utilities"));

  const ToolResult result = osascript(mac, lookupScript, {c.argument});
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.output, c.output);
  if (c.executionError) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("execution error")) << result.errors.toStdString();
  } else {
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors, "");
  }
  // Fatal, because first() below must not be called on an empty list.
  ASSERT_EQ(mac.calls().size(), 1);
  // Compared item by item, so a name with quotes or blanks has to be logged as one unchanged
  // argument.
  EXPECT_EQ(mac.calls().first(),
            QStringList{"osascript"} + toolArguments(lookupScript, {c.argument}));
  EXPECT_TRUE(mac.quitRequests().isEmpty());
}

// The path row names a bundle that is installed, but only a bare name is accepted, so it has to
// fail. The "safari.app" row has to fail as well, even where the file system itself ignores letter
// case.
INSTANTIATE_TEST_SUITE_P(
    Names, OsascriptLookup,
    ::testing::Values(LookupCase{"BundleFileName", "Safari.app", "com.apple.Safari\n", false},
                      LookupCase{"NameWithoutTheEnding", "Safari", "com.apple.Safari\n", false},
                      LookupCase{"ScriptCharactersAreJustAName", "Say \"Hi\"; quit.app",
                                 "com.example.say-hi\n", false},
                      LookupCase{"NotInstalled", "Mail.app", "", true},
                      LookupCase{"LetterCaseCounts", "safari.app", "", true},
                      LookupCase{"BundleWithoutIdentifier", "NoIdentifier.app", "", true},
                      LookupCase{"FolderIsNoApplication", "Utilities", "", true},
                      LookupCase{"PathIsNoName", "../Applications/Safari.app", "", true},
                      LookupCase{"OptionLikeName", "-e", "", true}),
    [](const auto& p) { return p.param.name; });

TEST(Osascript, RecordsAQuitRequestForTheApplicationNamedAndNoOther) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  ASSERT_FALSE(mac.installApplication("Safari.app", "com.apple.Safari").isEmpty());
  ASSERT_FALSE(mac.installApplication("Say \"Hi\".app", "com.example.say-hi").isEmpty());

  const ToolResult quoted = osascript(mac, quitScript, {"Say \"Hi\""});
  EXPECT_EQ(quoted.exitCode, 0);
  // Joined so that one check covers both streams: a successful quit prints nothing on either.
  EXPECT_EQ(quoted.output + quoted.errors, "");
  const ToolResult safari = osascript(mac, quitScript, {"Safari"});
  EXPECT_EQ(safari.exitCode, 0);
  const ToolResult unknown = osascript(mac, quitScript, {"Mail"});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_TRUE(unknown.errors.contains("execution error"));

  // Requests keep the order of the calls and the name as it was passed, without ".app". The failed
  // call for Mail adds nothing.
  EXPECT_EQ(mac.quitRequests(), (QStringList{"Say \"Hi\"", "Safari"}));
}

TEST(Osascript, RefusesScriptsItDoesNotKnowAndCallsWithoutAName) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  ASSERT_FALSE(mac.installApplication("Safari.app", "com.apple.Safari").isEmpty());

  // Safari is installed, so this fails because of the script's form: with the name written into
  // the text it matches neither known script.
  const ToolResult spliced = osascript(mac, {"tell application \"Safari\" to quit"}, {});
  EXPECT_EQ(spliced.exitCode, 1);
  EXPECT_TRUE(spliced.errors.contains("execution error"));
  const ToolResult noName = osascript(mac, quitScript, {});
  EXPECT_EQ(noName.exitCode, 1);
  EXPECT_TRUE(noName.errors.contains("execution error"));
  // Started without the helper, which would add "--" in front of the name. Only a non-zero status
  // is required here.
  const ToolResult noScript = runProcess(mac.osascriptPath(), {"Safari"},
                                         mac.processEnvironment(cleanEnvironment()), false);
  EXPECT_NE(noScript.exitCode, 0);
  EXPECT_TRUE(mac.quitRequests().isEmpty());
}

TEST(SimulatedMacWorkspace, KeepsActivationsInOrderForTheWorkspaces) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  ASSERT_TRUE(mac.activateApplication("Safari", "com.apple.Safari"));
  // Without an identifier an empty one is recorded. The line feed in the name has to be escaped,
  // or this activation would take up two lines of the file.
  ASSERT_TRUE(mac.activateApplication("Say \"Hi\"\nthere"));
  QFile file(StatePaths(mac.rootPath()).activationsFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines, each ended
  // Compared as raw bytes, so the order of the keys and the lack of blanks count too.
  EXPECT_EQ(lines.at(0), R"({"bundleIdentifier":"com.apple.Safari","localizedName":"Safari"})");
  EXPECT_EQ(lines.at(1), R"({"bundleIdentifier":"","localizedName":"Say \"Hi\"\nthere"})");
}

}  // namespace
}  // namespace trevlin::hostsim::testing
