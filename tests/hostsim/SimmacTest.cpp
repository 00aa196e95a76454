// simmac, the tool a person uses on the simulated Mac, run as a process over a temporary Mac:
// a table of commands, what each prints and exits with, and what it leaves in the Mac.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ToolProcess.h"

namespace trevlin::hostsim::testing {
namespace {

// Unlike a simple pass or fail, the exact exit status counts here: 1 for a command that could not
// be carried out, 64 for an unknown or absent command.
struct Step {
  QStringList args;
  int exitCode;
  QString output;  // standard output as printed; errors go to standard error
};

// One entry for each non-empty line of the activations file, oldest first. A file that cannot be
// opened gives an empty list, the same as no activations.
QStringList activations(const SimulatedMac& mac) {
  QFile file(StatePaths(mac.rootPath()).activationsFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The two streams are kept apart, so the tests can require that errors never appear in the
// standard output.
ToolResult simmac(const SimulatedMac& mac, const QStringList& args) {
  return runProcess(QStringLiteral(TREVLIN_SIMMAC_BIN),
                    QStringList{QStringLiteral("--root"), mac.rootPath()} + args,
                    cleanEnvironment(), false);
}

TEST(Simmac, CommandsActOnTheSimulatedMac) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  const QString apps = mac.applicationsPath();
  // The steps share one Mac and depend on their order. "Bet Room" gains the .app ending and the
  // identifier com.example.betroom, and is then opened as "bet room", so case does not matter;
  // Tools is opened by its identifier. The list with "not-an-address" is refused as a whole, so
  // the next step still prints both earlier servers. Ethernet is filled twice because both "Empty"
  // and an empty argument must clear it.
  const std::vector<Step> steps = {
      {{"apps"}, 0, ""},
      {{"add-app", "Bet Room"}, 0, apps + "/Bet Room.app\n"},
      {{"add-app", "Tools.app", "org.example.tools"}, 0, apps + "/Tools.app\n"},
      {{"add-app", "../Elsewhere"}, 1, ""},
      {{"apps"},
       0,
       "Bet Room.app\tcom.example.betroom\tBet Room\nTools.app\torg.example.tools\tTools\n"},
      {{"open", "bet room"}, 0, "Bet Room (com.example.betroom) is the active application\n"},
      {{"open", "org.example.tools"}, 0, "Tools (org.example.tools) is the active application\n"},
      {{"open", "Missing"}, 1, ""},
      {{"services"}, 0, "Ethernet\nWi-Fi\nThunderbolt Bridge\n"},
      {{"dns", "Wi-Fi"}, 0, "(none)\n"},
      {{"dns", "Wi-Fi", "9.9.9.9", "2620:fe::fe"}, 0, ""},
      {{"dns", "Wi-Fi", "9.9.9.9", "not-an-address"}, 1, ""},
      {{"dns", "Wi-Fi"}, 0, "9.9.9.9\n2620:fe::fe\n"},
      {{"dns", "Ethernet", "1.1.1.1"}, 0, ""},
      {{"dns", "Ethernet", "Empty"}, 0, ""},
      {{"dns", "Ethernet", "1.0.0.1"}, 0, ""},
      {{"dns", "Ethernet", ""}, 0, ""},
      {{"dns", "Nowhere", "1.1.1.1"}, 1, ""},
      {{"fly"}, 64, ""},
      {{}, 64, ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args.join(' ').toStdString());
    const ToolResult result = simmac(mac, step.args);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, step.exitCode) << result.errors.toStdString();
    EXPECT_EQ(result.output, step.output);
    // Holds in both directions: a failure must explain itself on standard error, and a success
    // must leave it empty.
    EXPECT_EQ(result.errors.isEmpty(), step.exitCode == 0) << result.errors.toStdString();
  }
  // Two entries for three open commands: the failed one, for Missing, must not be recorded.
  EXPECT_EQ(activations(mac),
            QStringList({R"({"bundleIdentifier":"com.example.betroom","localizedName":"Bet Room"})",
                         R"({"bundleIdentifier":"org.example.tools","localizedName":"Tools"})"}));
  EXPECT_EQ(mac.dnsServers("Wi-Fi"), QStringList({"9.9.9.9", "2620:fe::fe"}));
  EXPECT_TRUE(mac.dnsServers("Ethernet").isEmpty());
  // The refused name "../Elsewhere" must not have left a bundle outside the applications
  // directory.
  EXPECT_FALSE(QFileInfo::exists(mac.rootPath() + "/Elsewhere.app"));
  EXPECT_TRUE(mac.calls().isEmpty()) << "simmac is not one of the Mac's tools the program calls";
}

TEST(Simmac, SamplesComeWithIconsOnceAndLeaveOtherApplicationsAlone) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid());
  // Installed beforehand under an identifier of its own, so that samples overwriting it would show
  // in the list below.
  mac.installApplication("Notes.app", "org.example.own-notes");
  ASSERT_EQ(simmac(mac, {"samples"}).exitCode, 0);
  // Run a second time to show that repeating the command succeeds and adds nothing twice.
  ASSERT_EQ(simmac(mac, {"samples"}).exitCode, 0);
  const QStringList lines = simmac(mac, {"apps"}).output.split('\n', Qt::SkipEmptyParts);
  // The total includes the Notes application installed above.
  EXPECT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines.contains("Notes.app\torg.example.own-notes\tNotes")) << "kept as it was";
  for (const char* bundle : {"Lucky Spin Casino.app", "Poker Night.app", "Calculator.app"}) {
    SCOPED_TRACE(bundle);
    const QString path = mac.applicationsPath() + "/" + bundle;
    // The icon is checked in two places, since the name in the bundle's information is of use only
    // if the file it refers to exists.
    EXPECT_EQ(bundleInfoValue(path, "CFBundleIconFile"), QString("AppIcon"));
    QFile icon(path + "/Contents/Resources/AppIcon.svg");
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icon.readAll().startsWith("<svg"));
  }
}

// No SimulatedMac is constructed here, because the tool itself has to create the directory. The
// root is given through the environment instead of --root, which covers the other way of choosing
// it.
TEST(Simmac, LaysOutAMacThatDoesNotExistYet) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString root = dir.filePath("mac");
  const ToolResult result = runProcess(
      QStringLiteral(TREVLIN_SIMMAC_BIN), {"services"},
      [&] {
        QProcessEnvironment environment = cleanEnvironment();
        environment.insert(rootVariable, root);
        return environment;
      }(),
      false);
  EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
  EXPECT_EQ(result.output, "Ethernet\nWi-Fi\nThunderbolt Bridge\n");
  EXPECT_TRUE(QFileInfo(root + "/usr/sbin/networksetup").isExecutable());
}

}  // namespace
}  // namespace trevlin::hostsim::testing
