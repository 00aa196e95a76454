// Laying out a root that is already a simulated Mac (the application's default root, at every
// start of the program) completes it and keeps what it holds.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ToolProcess.h"
#include "hostsim/RootLayout.h"

namespace trevlin::hostsim::testing {
namespace {

// Checks that a second layout repairs the tools and leaves services, servers and the call log
// alone. The first test fills a Mac, damages two of its tools, lays out the same root again and
// compares; the second names a folder without tools and expects a message in place of
// std::nullopt.
TEST(RootLayout, LayingOutAgainKeepsTheMacsStateAndRepairsItsTools) {
  SimulatedMac mac;
  ASSERT_TRUE(mac.isValid()) << mac.errorString().toStdString();
  ASSERT_TRUE(mac.setServices({{"Wi-Fi", {"10.0.0.53"}}}));
  ASSERT_TRUE(runShell(mac, "networksetup -getdnsservers Wi-Fi").finished);
  // Read before the link is removed: it names the folder to lay out from and is the target
  // expected afterwards.
  const QString built = QFileInfo(mac.networksetupPath()).symLinkTarget();
  ASSERT_FALSE(built.isEmpty());
  ASSERT_TRUE(QFile::remove(mac.launchctlPath()));
  ASSERT_TRUE(QFile::remove(mac.networksetupPath()));
  // One tool is now missing and the other links to the wrong program, so both kinds of damage have
  // to be repaired.
  ASSERT_TRUE(QFile::link("/bin/false", mac.networksetupPath()));

  const RootLayout layout(mac.rootPath());
  EXPECT_EQ(layout.layOut(QFileInfo(built).absolutePath()), std::nullopt);

  EXPECT_EQ(mac.services().size(), 1);
  EXPECT_EQ(mac.dnsServers("Wi-Fi"), QStringList{"10.0.0.53"});
  // Has to come before the last runShell, which makes another call.
  EXPECT_EQ(mac.calls().size(), 1);
  EXPECT_EQ(QFileInfo(mac.networksetupPath()).symLinkTarget(), built);
  EXPECT_TRUE(QFileInfo(mac.launchctlPath()).isExecutable());
  EXPECT_EQ(runShell(mac, "networksetup -getdnsservers Wi-Fi").output, "10.0.0.53\n");
}

TEST(RootLayout, WithoutBuiltToolsItSaysWhichOneIsMissing) {
  QTemporaryDir dir;
  const RootLayout layout(dir.path() + "/mac");
  const auto problem = layout.layOut(dir.path() + "/nowhere");
  ASSERT_TRUE(problem.has_value());
  EXPECT_TRUE(problem->contains("has not been built")) << problem->toStdString();
}

}  // namespace
}  // namespace trevlin::hostsim::testing
