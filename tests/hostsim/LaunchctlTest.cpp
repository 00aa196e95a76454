// The launchctl stand-in, started directly with its arguments as the application starts it:
// what it prints on each stream, its exit status, and which agents it holds as loaded.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ToolProcess.h"

namespace trevlin::hostsim::testing {
namespace {

// Two tables drive most of these tests, and each row gets a SimulatedMac of its own, so nothing
// carries over between rows. In the first table a row runs its steps in order on one Mac, and
// later steps rely on what earlier ones left loaded; the loaded list and the call log are compared
// at the end. The second table makes one load per row and varies only the file's content.
// Placeholders in the steps are filled in while a test runs, because the Mac's paths are not known
// when the tables are built.
const QByteArray agentPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
  <key>Label</key>
  <string>com.mac.trevlin</string>
</dict>
</plist>
)";

// In the steps, "%1" stands for the agent's path in the simulated home, "%r" for the same path
// relative to the working directory (it climbs out with ".."), "%d" for it spelt with "." and
// ".." segments and doubled slashes.
struct Step {
  // Each element is expanded on its own and stays one argument, whatever quotes, blanks or
  // backslashes the path brings in.
  QStringList arguments;
  QString output;
  // Expanded with the same agent path as the arguments, so a message has to repeat the spelling
  // that the call used: after "load %r" it starts with the relative path, even though the list
  // holds the absolute one.
  QString errors;
  // Only zero against non-zero is compared, so a row does not pin the exact failure status.
  bool succeeds = true;
};

struct LaunchctlCase {
  std::string name;
  std::optional<QByteArray> agentContent;  // no value: no file at the agent's path
  // May be null. It runs after the agent's file is written and before the first step.
  std::function<void(SimulatedMac&)> setUp;
  std::vector<Step> steps;
  // True means that the list holds exactly the agent's clean absolute path, false that it is
  // empty.
  bool loadedAfter = false;
  // Kept last so that rows can leave it out and get the default name.
  QString agentName = "com.mac.trevlin.plist";
};

// Works on its own copy of the text, so the row stays unchanged. For an agent at
// /m/LaunchAgents/a.plist, "%d" becomes /m/LaunchAgents/../LaunchAgents//./a.plist, which leads
// back to the same file only because the folder is called LaunchAgents. "%r" is measured from the
// test's own working directory, so the tool has to be started in that directory for it to reach
// the file.
QString expand(QString text, const QString& agent) {
  const QFileInfo info(agent);
  const QString dotted = info.path() + "/../LaunchAgents//./" + info.fileName();
  return text.replace("%r", QDir::current().relativeFilePath(agent))
      .replace("%d", dotted)
      .replace("%1", agent);
}

// Writes a file of the simulated Mac's state directly, as a person editing it would.
void writeStateFile(const QString& path, const QByteArray& content) {
  // Opening with WriteOnly drops any earlier content, and the file is closed when the helper
  // returns, before a tool can read it. A failed assertion leaves only this helper, so callers
  // have to check HasFatalFailure() themselves.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(content), content.size());
}

// GoogleTest finds this by argument-dependent lookup and shows the row's name in failure messages
// instead of the bytes of the struct.
void PrintTo(const LaunchctlCase& c, std::ostream* os) { *os << c.name; }

// Several rows probe the stored path indirectly. StoresARelativePathAsItsCleanAbsolutePath loads
// "%r" and then "%1": the second load can fail as a repeat only if the first was recorded under
// the same absolute path. The row with the quoted name loads, unloads and loads again, which works
// only if the unload found the recorded name exactly. The table copies agentPlist during static
// initialisation, so that constant has to stay defined above it.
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
    {"QuietLineIsTrimmed",
     std::nullopt,
     [](SimulatedMac& mac) {
       // The entry stands between a blank line, a blank, a tab and a carriage return. The empty
       // error text expected below shows that it still matched "launchctl load".
       writeStateFile(StatePaths(mac.rootPath()).quietFile(), "\n \tlaunchctl load \r\n");
     },
     {{{"load", "%1"}, "", "", false}},
     false},
    {"StoresARelativePathAsItsCleanAbsolutePath",
     agentPlist,
     nullptr,
     {{{"load", "%r"}, "", ""}, {{"load", "%1"}, "", "%1: service already loaded\n", false}},
     true},
    {"StoresADottedPathClean",
     agentPlist,
     nullptr,
     {{{"load", "%d"}, "", ""}, {{"load", "%r"}, "", "%r: service already loaded\n", false}},
     true},
    {"UnloadsByAnotherSpellingOfThePath",
     agentPlist,
     nullptr,
     {{{"load", "%1"}, "", ""},
      {{"unload", "%d"}, "", ""},
      {{"unload", "%r"}, "", "%r: Could not find specified service\n", false}},
     false},
    {"RecordsAPathWithQuotesBackslashesAndLettersExactly",
     agentPlist,
     nullptr,
     {{{"load", "%1"}, "", ""}, {{"unload", "%1"}, "", ""}, {{"load", "%1"}, "", ""}},
     true,
     "com.\"quoted\"\\back\tslash-\u00e9\u00df\u65e5.plist"},
    {"ReadsTheLoadedListWithCarriageReturnsAndEmptyLines",
     agentPlist,
     [](SimulatedMac& mac) {
       // The test's own path variable is out of reach here, so the path is built again and has to
       // agree with the default agentName.
       const QString agent = mac.launchAgentsPath() + "/com.mac.trevlin.plist";
       // If the carriage return were kept as part of the path, the load below would not be seen as
       // a repeat and would succeed.
       writeStateFile(StatePaths(mac.rootPath()).loadedAgentsFile(),
                      "\r\n\n" + agent.toUtf8() + "\r\n\n");
     },
     {{{"load", "%1"}, "", "%1: service already loaded\n", false}},
     true},
    {"ReportsThatTheLoadedListCannotBeSaved",
     agentPlist,
     [](SimulatedMac& mac) {
       // A file where the folder of the loaded list belongs.
       const QString folder = QFileInfo(StatePaths(mac.rootPath()).loadedAgentsFile()).path();
       // The folder has to go first, since a directory cannot be opened for writing as a file.
       // With a plain file in its place nothing can be created below it, so the save fails
       // whatever permissions the tests run with.
       ASSERT_TRUE(QDir(folder).removeRecursively());
       writeStateFile(folder, "");
     },
     {{{"load", "%1"}, "", "launchctl: cannot save the loaded services\n", false}},
     false},
};

class LaunchctlTest : public ::testing::TestWithParam<LaunchctlCase> {};

// A process that does not finish ends the row at once, while a wrong text or status only marks it
// as failed and lets the later steps run.
TEST_P(LaunchctlTest, LoadsAndUnloads) {
  const LaunchctlCase& c = GetParam();
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  // Serves as the file to write, the value for the placeholders and the expected entry in the
  // loaded list, so it has to be clean and absolute.
  const QString agent = mac.launchAgentsPath() + "/" + c.agentName;
  if (c.agentContent) {
    QFile file(agent);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*c.agentContent);
  }
  if (c.setUp) c.setUp(mac);
  // A failed assertion inside setUp returns only from that function, and without this check the
  // steps would run on a half-prepared Mac.
  if (::testing::Test::HasFatalFailure()) return;

  const QProcessEnvironment environment = mac.processEnvironment(cleanEnvironment());
  QList<QStringList> calls;
  for (const Step& step : c.steps) {
    QStringList arguments;
    for (const QString& argument : step.arguments) arguments << expand(argument, agent);
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ToolResult result = runProcess(mac.launchctlPath(), arguments, environment, false);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.output, expand(step.output, agent));
    EXPECT_EQ(result.errors, expand(step.errors, agent));
    EXPECT_EQ(result.exitCode == 0, step.succeeds) << "exit status " << result.exitCode;
    // The plus binds tighter than the shift, so one joined list such as {"launchctl", "load",
    // path} is appended for each call.
    calls << QStringList{"launchctl"} + arguments;
  }
  EXPECT_EQ(mac.loadedAgents(), c.loadedAfter ? QStringList{agent} : QStringList{});
  // Every call is in the log as it was made, quiet or failed ones too.
  EXPECT_EQ(mac.calls(), calls);
}

INSTANTIATE_TEST_SUITE_P(Forms, LaunchctlTest, ::testing::ValuesIn(cases),
                         [](const auto& testInfo) { return testInfo.param.name; });

// What "load" takes for a property list: the binary form by its header, or a well-formed XML
// document whose root element is "plist".
struct PropertyListCase {
  std::string name;
  QByteArray content;
  bool accepted = false;
};

void PrintTo(const PropertyListCase& c, std::ostream* os) { *os << c.name; }

// Expects bare line feeds: a text that already had "\r\n" would come out with "\r\r\n".
QByteArray withCrlf(QByteArray text) { return text.replace("\n", "\r\n"); }

// The length 11 in the Binary row is the eight characters of "bplist00" and three more bytes.
// RootNotPlist renames both the start and the end tag, so the document stays well-formed and only
// its root name is wrong. In DoctypeWithDeclarations a ">" sits inside quotes and a "]" inside a
// comment, and neither may end the declaration early.
const std::vector<PropertyListCase> propertyLists = {
    {"Binary", QByteArray("bplist00\xd1\x01\x02", 11), true},
    {"XmlDeclaration",
     R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)"
     "\n<plist version='1.0'/>",
     true},
    {"Doctype",
     R"(<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" )"
     R"("http://www.apple.com/DTDs/PropertyList-1.0.dtd">)"
     "\n<plist><dict/></plist>\n",
     true},
    {"DoctypeWithDeclarations",
     R"(<!DOCTYPE plist [<!ENTITY who "agent"><!ATTLIST plist v CDATA "1>0"> <!-- ] -->]>)"
     "<plist>&who;</plist>",
     true},
    {"Comments", "<!-- before -->\n<plist><!-- <dict> --><dict/></plist>\n<!-- after -->\n", true},
    {"ProcessingInstructions", "<?xml-stylesheet href='a'?><plist><?p data?></plist><?after?>",
     true},
    {"Cdata", "<plist><string><![CDATA[<not a tag> & ]] >]]></string></plist>", true},
    {"AttributesHoldingAngleBracketsAndSlashes",
     R"(<plist version="1.0" note='a>b/c' other="/>"><dict note="x/y"/></plist>)", true},
    {"SelfClosingElements", "<plist><dict><key>K</key><true/><false /></dict></plist>", true},
    {"CharacterAndEntityReferences",
     "<plist><string a='&quot;'>&lt;&amp;&gt;&apos;&#65;&#x1F600;</string></plist>", true},
    {"CrlfLineEnds", withCrlf(agentPlist), true},
    {"ByteOrderMark", "\xEF\xBB\xBF<plist/>", true},
    {"NamespacedRoot", R"(<p:plist xmlns:p="urn:p"><p:dict/></p:plist>)", true},

    {"Empty", "", false},
    {"MismatchedEndTag", "<plist><dict></array></plist>", false},
    {"UnclosedRoot", "<plist><dict></dict>", false},
    {"TwoRoots", "<plist/>\n<plist/>", false},
    {"TextAfterTheRoot", "<plist/>\ntrailing", false},
    {"RootNotPlist", QByteArray(agentPlist).replace("plist", "plists"), false},
    {"UnquotedAttribute", "<plist version=1.0/>", false},
    {"AttributesNotSeparated", R"(<plist a="1"b="2"/>)", false},
    {"DuplicateAttribute", R"(<plist a="1" a="2"/>)", false},
    {"LoneLessThan", "<plist><string>a < b</string></plist>", false},
    {"LessThanInAttribute", "<plist a='<'/>", false},
    {"BareAmpersand", "<plist><string>a & b</string></plist>", false},
    {"UndeclaredEntity", "<plist>&nbsp;</plist>", false},
    {"ReferenceToNoCharacter", "<plist>&#0;</plist>", false},
    {"DoubleHyphenInComment", "<plist><!-- a -- b --></plist>", false},
    {"UnterminatedCdata", "<plist><![CDATA[x</plist>", false},
    {"CdataEndInText", "<plist>]]></plist>", false},
    {"DeclarationNotAtTheStart", " <?xml version=\"1.0\"?><plist/>", false},
    {"DoctypeAfterTheRoot", "<plist/><!DOCTYPE plist>", false},
    {"UndeclaredPrefix", "<p:plist/>", false},
    {"InvalidUtf8", "<plist>\xC3(</plist>", false},
    {"ControlCharacter", "<plist>\x01</plist>", false},
};

// A type of its own, because a parameterised fixture is bound to one parameter type.
class LaunchctlPropertyListTest : public ::testing::TestWithParam<PropertyListCase> {};

TEST_P(LaunchctlPropertyListTest, LoadsOnlyPropertyLists) {
  const PropertyListCase& c = GetParam();
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  const QString agent = mac.launchAgentsPath() + "/com.mac.trevlin.plist";
  writeStateFile(agent, c.content);
  if (::testing::Test::HasFatalFailure()) return;

  const ToolResult result = runProcess(mac.launchctlPath(), {"load", agent},
                                       mac.processEnvironment(cleanEnvironment()), false);
  ASSERT_TRUE(result.finished);
  // The three checks go together: a rejected file has to give the message, a non-zero status and
  // an empty list, so a load that complains but still records the agent fails here.
  EXPECT_EQ(result.errors, c.accepted ? QString() : agent + ": Invalid property list\n");
  EXPECT_EQ(result.exitCode == 0, c.accepted) << "exit status " << result.exitCode;
  EXPECT_EQ(mac.loadedAgents(), c.accepted ? QStringList{agent} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Contents, LaunchctlPropertyListTest, ::testing::ValuesIn(propertyLists),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(LaunchctlUsage, RejectsOtherSubcommandsAndMissingPaths) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  const QProcessEnvironment environment = mac.processEnvironment(cleanEnvironment());
  // In turn: no arguments, a known subcommand without its path, and another subcommand that does
  // have an argument.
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
  // The three calls share one Mac, so this single check covers them all.
  EXPECT_TRUE(mac.loadedAgents().isEmpty());
}

}  // namespace
}  // namespace trevlin::hostsim::testing
