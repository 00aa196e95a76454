// The command runner and the child-process environment it gives: the real zsh over the
// simulated Mac's stand-ins, and the default simulated Mac the program lays out for itself.

#include "ProtectionFixture.h"
#include "platform/MacPaths.h"
#include "platform/Process.h"
#include "protection/DNSConfiguration.h"
#include "protection/Shell.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

using protection_testing::ExportedMac;

TEST(Shell, returnsBothStreamsInTheOrderWrittenWithTheTrailingNewline) {
  ExportedMac env;
  // The write to standard error comes back between the two writes to standard output, so both
  // streams have to be collected together; reading them one after the other would lose this order.
  EXPECT_EQ(shell("echo one; echo two >&2; printf three"), "one\ntwo\nthree");
  EXPECT_EQ(shell("print -n"), "");
  EXPECT_EQ(shell("exit 3"), "");
  // A failing command is seen only through what it printed.
  EXPECT_EQ(shell("echo failed; exit 1"), "failed\n");
}

TEST(Shell, givesNoStandardInputAndNoOtherOpenFileOfThisProcess) {
  ExportedMac env;
  // `$$` is the process number of the zsh that was started, so the link read here is that shell's
  // own standard input.
  EXPECT_EQ(shell("readlink /proc/$$/fd/0"), "/dev/null\n");
  const int fd = ::open("/dev/null", O_RDONLY);  // inheritable on purpose
  // Numbers 0 to 2 are the standard streams, which a child has anyway; only a descriptor from 3 up
  // can show that one of this process's files leaked.
  ASSERT_GE(fd, 3);
  EXPECT_EQ(shell(QStringLiteral("[[ -e /proc/$$/fd/%1 ]] && echo open || echo closed").arg(fd)),
            "closed\n");
  ::close(fd);
}

TEST(Shell, outputThatIsNotUtf8NeverComesBackEmpty) {
  ExportedMac env;
  // The octal escapes are the bytes FF FE, neither of which can occur in UTF-8, so a strict
  // decoder that gives up on bad input would fail here. In the valid case below, 303 251 is C3 A9,
  // the two-byte form of U+00E9.
  const QString text = shell("printf '\\377\\376'");
  EXPECT_FALSE(text.isEmpty());
  EXPECT_EQ(shell("printf 'caf\\303\\251'"), QStringLiteral("caf\u00e9"));
}

TEST(Shell, runsTheStandInsOfTheSimulatedMacWithACleanZshStartUp) {
  ExportedMac env;
  QTemporaryDir home;
  QFile userFile(home.filePath(".zshenv"));
  ASSERT_TRUE(userFile.open(QIODevice::WriteOnly));
  // Reading this file would show twice: the echoed line would precede every result, and the alias
  // would turn networksetup into a command that prints nothing.
  userFile.write("echo from the user's zshenv\nalias networksetup=false\n");
  userFile.close();
  qputenv("HOME", home.path().toLocal8Bit());

  // `whence -p` searches the path only and ignores aliases and functions, so this checks the order
  // of PATH; the alias is ruled out by the networksetup call below.
  EXPECT_EQ(shell("whence -p networksetup"), env.mac.toolsDir() + "/networksetup\n");
  EXPECT_EQ(shell("echo $TREVLIN_MAC_ROOT"), env.mac.rootPath() + "\n");
  EXPECT_EQ(shell("networksetup -getdnsservers Wi-Fi"),
            "There aren't any DNS Servers set on Wi-Fi.\n");
  EXPECT_EQ(platform::MacPaths::zsh(), "/bin/zsh");
  EXPECT_EQ(platform::MacPaths::launchctl(), env.mac.launchctlPath());
  EXPECT_EQ(platform::MacPaths::applicationsFolder(), env.mac.applicationsPath());
  EXPECT_EQ(platform::MacPaths::homeDirectory(), env.mac.homePath());
}

// The child environment is made once and kept while nothing it comes from changes: every run
// still sees this process's environment as it is at that run, and the simulated Mac it names.
TEST(Shell, eachRunGetsThisProcessEnvironmentAsItIsAtThatRun) {
  const QString show = QStringLiteral("print -r -- \"${TREVLIN_TEST_WORD-unset}\" \"$TREVLIN_MAC_ROOT\"");
  qunsetenv("TREVLIN_TEST_WORD");
  ExportedMac first;
  const QString root = first.mac.rootPath();
  EXPECT_EQ(shell(show), "unset " + root + "\n");
  qputenv("TREVLIN_TEST_WORD", "one");
  EXPECT_EQ(shell(show), "one " + root + "\n");
  qputenv("TREVLIN_TEST_WORD", "two");
  EXPECT_EQ(shell(show), "two " + root + "\n");
  qputenv("TREVLIN_TEST_WORD", "");
  EXPECT_EQ(shell(show), " " + root + "\n");
  qunsetenv("TREVLIN_TEST_WORD");
  EXPECT_EQ(shell(show), "unset " + root + "\n");

  ExportedMac second;
  EXPECT_NE(second.mac.rootPath(), root);
  EXPECT_EQ(shell(show), "unset " + second.mac.rootPath() + "\n");
  EXPECT_EQ(shell("whence -p networksetup"), second.mac.toolsDir() + "/networksetup\n");
}

TEST(Shell, aProgramThatCannotBeStartedGivesAnExplanationNotAnEmptyText) {
  ExportedMac env;
  // Calls the runner directly because `shell` gives back only text, which cannot tell a program
  // that never started from one that printed nothing.
  const platform::ProcessResult result =
      platform::runProcess(env.mac.rootPath() + "/no-such-program", {"-c", "true"},
                           platform::MacPaths::childProcessEnvironment());
  EXPECT_FALSE(result.launched);
  EXPECT_TRUE(result.output.isEmpty());
  EXPECT_TRUE(result.error.contains("no-such-program")) << result.error.toStdString();
  EXPECT_TRUE(result.error.contains("No such file")) << result.error.toStdString();
}

TEST(MacPaths, withoutAGivenRootTheProgramLaysOutADefaultSimulatedMacInItsDataFolder) {
  QTemporaryDir data;
  // No ExportedMac is made in this test, and a root inherited from the environment would take the
  // place of the default one, so the variable is removed before any path is asked for.
  qunsetenv("TREVLIN_MAC_ROOT");
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  const QString root = data.path() + "/trevlin/mac";

  EXPECT_EQ(platform::MacPaths::simulatedRoot(), root);
  EXPECT_EQ(platform::MacPaths::homeDirectory(), root + "/Users/user");
  EXPECT_TRUE(QFileInfo(platform::MacPaths::launchctl()).isExecutable());
  EXPECT_TRUE(QFileInfo(root + "/Applications").isDir());
  EXPECT_EQ(shell("networksetup -listallnetworkservices"),
            "An asterisk (*) denotes that a network service is disabled.\n"
            "Ethernet\nWi-Fi\nThunderbolt Bridge\n");
  EXPECT_EQ(shell("networksetup -getdnsservers Wi-Fi"),
            "There aren't any DNS Servers set on Wi-Fi.\n");
}

// The file is flushed and closed when `file` goes out of scope, so a command started after the
// return sees the whole text. A failed ASSERT leaves only this function; the calling test goes on.
void writeFile(const QString& path, const QByteArray& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(text);
}

TEST(Shell, noStartUpFileOfThePersonChangesWhatTheEngineSees) {
  ExportedMac env;
  AppHarness app;
  const QString filter = QStringLiteral("10.0.0.5");
  // Both places zsh looks for the person's start-up files define a networksetup that lies.
  const QByteArray lie = "networksetup() { print " + filter.toLatin1() + " }\n";
  QTemporaryDir home;
  QTemporaryDir inherited;
  writeFile(home.filePath(".zshenv"), lie);
  writeFile(inherited.filePath(".zshenv"), lie);
  qputenv("HOME", home.path().toLocal8Bit());
  // zsh prefers ZDOTDIR to HOME when it looks for .zshenv, so both are set: dropping only the
  // inherited ZDOTDIR would still let the file in HOME be read.
  qputenv("ZDOTDIR", inherited.path().toLocal8Bit());

  DNSConfiguration engine(filter);
  EXPECT_FALSE(engine.isDNSConfigured());
  bool on = false;
  engine.turnProtectionOn([&](bool r) { on = r; });
  // `on` is checked without waiting, so the completion has to run before turnProtectionOn returns.
  EXPECT_TRUE(on);
  // Asks the simulated Mac itself rather than a shell, so a lying networksetup could not make this
  // pass.
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter});
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {}));
  EXPECT_FALSE(engine.isDNSConfigured());

  // The commands start from an empty folder only the user can enter...
  const QString folder = shell("print -r -- $ZDOTDIR").trimmed();
  EXPECT_NE(folder, inherited.path());
  // Hidden entries have to be included, since a .zshenv would not be listed otherwise.
  EXPECT_TRUE(
      QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
  EXPECT_EQ(QFileInfo(folder).permissions() &
                (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
            QFile::Permissions());
  // ...and a file put into it is never read: the next command starts from a new one.
  writeFile(folder + "/.zshenv", lie);
  EXPECT_EQ(shell("networksetup -getdnsservers Wi-Fi"),
            "There aren't any DNS Servers set on Wi-Fi.\n");
  EXPECT_NE(shell("print -r -- $ZDOTDIR").trimmed(), folder);
}

}  // namespace
