#pragma once

// A simulated Mac in a temporary folder, for tests: the folders the application uses, the
// stand-in tools networksetup, launchctl and osascript at the Mac's paths inside it, and their
// state, which a test sets up and reads back here: network services, installed applications,
// the application that becomes active, and the quit requests that reached applications.
// Nothing here changes the process environment unless exportToEnvironment() is called; the
// values a child process needs are given instead.

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "hostsim/SimulatedState.h"

namespace trevlin::hostsim {

struct NetworkService {
  QString name;
  QStringList dnsServers;
  bool enabled = true;
};

class SimulatedMac {
 public:
  // Lays out a new root holding the services "Ethernet", "Wi-Fi" and "Thunderbolt Bridge",
  // all enabled and without DNS servers. The root is removed when the object goes.
  SimulatedMac();
  ~SimulatedMac();
  SimulatedMac(const SimulatedMac&) = delete;
  SimulatedMac& operator=(const SimulatedMac&) = delete;

  // False when the root could not be laid out (see errorString()).
  bool isValid() const { return errorString_.isEmpty(); }
  const QString& errorString() const { return errorString_; }

  // The folder that stands for the Mac's "/".
  QString rootPath() const;
  QString applicationsPath() const;  // <root>/Applications
  QString homePath() const;          // <root>/Users/user
  QString launchAgentsPath() const;  // <home>/Library/LaunchAgents
  QString launchctlPath() const;     // <root>/bin/launchctl
  QString networksetupPath() const;  // <root>/usr/sbin/networksetup
  QString osascriptPath() const;     // <root>/usr/sbin/osascript
  // The folder to put first on the PATH of child processes (it holds networksetup).
  QString toolsDir() const;
  // An empty folder for ZDOTDIR, so that zsh reads no user start-up file.
  QString zdotDir() const;

  // `base` with the root variable, PATH (the tools first, then base's PATH) and ZDOTDIR set.
  QProcessEnvironment processEnvironment(
      const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) const;
  // Sets those variables in this process's own environment; only when a test asks for it.
  void exportToEnvironment() const;

  // Replaces the services, in listing order, with their DNS servers. False when a name cannot
  // be stored (empty, beginning with "*", holding a line break) or a file cannot be written.
  bool setServices(const QList<NetworkService>& services);
  QList<NetworkService> services() const;
  // The DNS servers of one service (an empty list: none).
  bool setDnsServers(const QString& service, const QStringList& servers);
  QStringList dnsServers(const QString& service) const;
  // A refusing service keeps its DNS servers: setting them fails as without admin rights.
  bool setRefusing(const QString& service, bool refusing = true);
  // A quiet command prints nothing at all (its effect and exit status stay), e.g.
  // setQuiet("networksetup", "-listallnetworkservices").
  bool setQuiet(const QString& tool, const QString& command, bool quiet = true);

  // Every call of a stand-in so far, in order: the tool's name, then its arguments.
  QList<QStringList> calls() const;
  bool clearCalls();
  // The property list paths that launchctl holds as loaded.
  QStringList loadedAgents() const;

  // Installs an application bundle "<Applications>/<bundleName>" whose Info.plist holds the
  // identifier (left out when empty) and, when given, the name (CFBundleName). The bundle's path.
  QString installApplication(const QString& bundleName, const QString& bundleIdentifier,
                             const QString& name = {});
  // Makes an application the active one: the workspaces watching this Mac announce it with this
  // localised name and bundle identifier.
  bool activateApplication(const QString& localizedName, const QString& bundleIdentifier = {});
  // The names of the applications asked to quit through osascript, in order.
  QStringList quitRequests() const;

 private:
  bool layOut();
  bool toggleLine(const QString& file, const QString& line, bool present);

  QTemporaryDir dir_;
  QString errorString_;
};

}  // namespace trevlin::hostsim
