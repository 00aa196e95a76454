// The launch agent: installed once into the user's LaunchAgents folder and loaded with the
// launchctl stand-in at launch, loaded again when the application terminates.

#include "ProtectionFixture.h"
#include "common/PreferenceKeys.h"
#include "platform/Bundle.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using protection_testing::containsInOrder;
using protection_testing::ExportedMac;
using protection_testing::printedLines;

// Gives empty bytes for a file that cannot be opened, so two missing files would compare as equal.
// Callers need to know that at least one side exists.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LaunchAgent : public ::testing::Test {
 protected:
  // Worked out from the simulated Mac's own folder at each call, so it names a path whether or not
  // anything is there yet.
  QString installed() const { return env.mac.launchAgentsPath() + "/com.mac.trevlin.plist"; }
  QStringList launch() {
    return printedLines([&] { app.launch(); });
  }

  ExportedMac env;
  AppHarness app{{{PreferenceKey::isLogin, true}}};
};

TEST_F(LaunchAgent, theFirstLaunchCreatesTheFolderCopiesTheFileAndLoadsIt) {
  // The simulated Mac starts with this folder, so it has to go before the launch can create it.
  ASSERT_TRUE(QDir(env.mac.launchAgentsPath()).removeRecursively());
  const QStringList printed = launch();
  // Nothing after the dash means launchctl had nothing to say, which is how a successful load is
  // logged.
  EXPECT_TRUE(
      containsInOrder(printed, {"LaunchAgents Folder Created",
                                "copied plist file to LaunchAgents folder", "Load Plist - "}));
  const QString resource = platform::Bundle::main().pathForResource("com.mac.trevlin", "plist");
  ASSERT_FALSE(resource.isEmpty());
  EXPECT_EQ(contents(installed()), contents(resource));
  // This is mode 0644. Qt reports the rights of the current user apart from those of the owner, so
  // both pairs appear for a file the user owns.
  EXPECT_EQ(QFileInfo(installed()).permissions(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadUser | QFile::WriteUser |
                                                      QFile::ReadGroup | QFile::ReadOther);
  // The copy was written beside it under another name, and that name is gone.
  EXPECT_EQ(QDir(env.mac.launchAgentsPath())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"com.mac.trevlin.plist"});
  // The agent is loaded from the installed copy, not from the resource inside the bundle.
  EXPECT_EQ(env.mac.loadedAgents(), QStringList{installed()});
  EXPECT_TRUE(env.mac.calls().contains(QStringList({"launchctl", "load", installed()})));
}

TEST_F(LaunchAgent, aLinkAtTheInstalledNameIsLeftAsItIsAndNothingIsWrittenThroughIt) {
  QTemporaryDir elsewhere;
  const QString target = elsewhere.filePath("not-there-yet.plist");
  // The link points to a file that does not exist. Qt's existence checks follow links and would
  // call the name free, so the copy has to notice the link itself.
  ASSERT_TRUE(QFile::link(target, installed()));
  const QStringList printed = launch();
  EXPECT_TRUE(printed.contains("Error copying .plist file: Destination file exists"));
  EXPECT_EQ(QFileInfo(installed()).symLinkTarget(), target);
  // Had the copy been written through the link, the target would now exist.
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(LaunchAgent, laterLaunchesKeepTheInstalledFileAndLogWhatLaunchctlSays) {
  QFile file(installed());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Differs from the bundled file in its label, so overwriting it would show in the comparison at
  // the end.
  file.write("<plist version=\"1.0\"><dict><key>Label</key><string>mine</string></dict></plist>\n");
  file.close();
  const QByteArray before = contents(installed());

  const QStringList first = launch();
  EXPECT_FALSE(first.contains("LaunchAgents Folder Created"));
  EXPECT_TRUE(first.contains("Error copying .plist file: Destination file exists"));
  EXPECT_TRUE(first.contains("Load Plist - "));

  // Runs the installation a second time in the same process. The first run has loaded the agent,
  // so launchctl now has a complaint to log.
  const QStringList second = printedLines([&] { app.delegate()->installLaunchAgent(); });
  EXPECT_TRUE(
      containsInOrder(second, {"Error copying .plist file: Destination file exists",
                               "Load Plist - " + installed() + ": service already loaded"}));
  EXPECT_EQ(contents(installed()), before);
}

TEST_F(LaunchAgent, aFolderThatCannotBeCreatedIsLoggedAndLoadingIsTriedAllTheSame) {
  const QString library = env.mac.homePath() + "/Library";
  ASSERT_TRUE(QDir(library).removeRecursively());
  // Library is now a plain file, so no folder can be made below it, and this holds whatever rights
  // the user has.
  QFile blocker(library);  // a file where the folder should be
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  const QStringList printed = launch();
  EXPECT_TRUE(containsInOrder(
      printed,
      {"Error creating LaunchAgents folder: Not a directory", "Error copying .plist file: *",
       "Load Plist - " + installed() + ": No such file or directory"}))
      << printed.join('\n').toStdString();
  // Loading does not depend on the copy: launchctl is still called with the path where the file
  // would have been.
  EXPECT_TRUE(env.mac.calls().contains(QStringList({"launchctl", "load", installed()})));
}

TEST_F(LaunchAgent, terminatingLoadsTheAgentAgain) {
  launch();
  ASSERT_TRUE(env.mac.clearCalls());
  const QStringList printed = printedLines([&] {
    // Calls the handler directly with a hand-made notification, so the test process goes on
    // running.
    app.delegate()->applicationWillTerminate({"NSApplicationWillTerminateNotification", {}});
  });
  EXPECT_TRUE(containsInOrder(
      printed,
      {"applicationWillTerminate", "Load Plist - " + installed() + ": service already loaded"}));
  // The full list of calls since the clearing: terminating runs launchctl once and no other
  // recorded command.
  EXPECT_EQ(env.mac.calls(), QList<QStringList>({{"launchctl", "load", installed()}}));
}

}  // namespace
