#pragma once

// The folders, tools and state files of a simulated Mac's root, shared by the test fixture
// (a fresh temporary root) and the application (its default root, laid out on first use and
// kept from run to run).

#include <QProcessEnvironment>
#include <QString>
#include <optional>

namespace trevlin::hostsim {

class RootLayout {
 public:
  explicit RootLayout(QString root);

  const QString& root() const { return root_; }
  QString applicationsPath() const;  // <root>/Applications
  QString homePath() const;          // <root>/Users/user
  QString launchAgentsPath() const;  // <home>/Library/LaunchAgents
  QString launchctlPath() const;     // <root>/bin/launchctl
  QString toolsDir() const;          // <root>/usr/sbin, first on the PATH of child processes
  QString networksetupPath() const;  // <tools>/networksetup
  QString osascriptPath() const;     // <tools>/osascript
  QString zdotDir() const;           // an empty folder for ZDOTDIR

  // `base` with the root variable, PATH (the tools first, then base's PATH, or "/usr/bin:/bin"
  // when base has none) and ZDOTDIR set.
  QProcessEnvironment processEnvironment(const QProcessEnvironment& base) const;

  // Creates what is missing: the folders, the links to the stand-ins built in `builtToolsDir`
  // (a link that points elsewhere is replaced), an empty call log and, when the root has no
  // service listing yet, the services "Ethernet", "Wi-Fi" and "Thunderbolt Bridge" without
  // DNS servers. What a root already holds is kept. Returns the problem when it fails.
  std::optional<QString> layOut(const QString& builtToolsDir) const;

 private:
  QString root_;
};

}  // namespace trevlin::hostsim
