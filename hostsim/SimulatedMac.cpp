#include "hostsim/SimulatedMac.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "hostsim/SimulatedState.h"

namespace trevlin::hostsim {

namespace {

// Where the build put the stand-in programs.
const QString builtToolsDir = QStringLiteral(TREVLIN_HOSTSIM_TOOLS_DIR);

}  // namespace

SimulatedMac::SimulatedMac() : dir_(QDir::tempPath() + QStringLiteral("/trevlin-mac-XXXXXX")) {
  if (!dir_.isValid()) {
    errorString_ = QStringLiteral("cannot create a temporary folder: ") + dir_.errorString();
    return;
  }
  if (!layOut() && errorString_.isEmpty()) {
    errorString_ = QStringLiteral("cannot lay out the simulated Mac in ") + rootPath();
  }
}

SimulatedMac::~SimulatedMac() = default;

bool SimulatedMac::layOut() {
  const StatePaths paths(rootPath());
  for (const QString& folder :
       {applicationsPath(), launchAgentsPath(), rootPath() + "/bin", toolsDir(), zdotDir(),
        paths.dnsDir(), QFileInfo(paths.loadedAgentsFile()).absolutePath()}) {
    if (!QDir().mkpath(folder)) return false;
  }
  const QList<QPair<QString, QString>> tools = {
      {QStringLiteral("launchctl"), launchctlPath()},
      {QStringLiteral("networksetup"), networksetupPath()}};
  for (const auto& [name, place] : tools) {
    const QString built = builtToolsDir + QLatin1Char('/') + name;
    if (!QFileInfo(built).isExecutable()) {
      errorString_ = QStringLiteral("the stand-in %1 has not been built: %2").arg(name, built);
      return false;
    }
    if (!QFile::link(built, place) && !QFile::copy(built, place)) return false;
  }
  if (!QFile(paths.callLog()).open(QIODevice::WriteOnly)) return false;
  return setServices({{QStringLiteral("Ethernet"), {}},
                      {QStringLiteral("Wi-Fi"), {}},
                      {QStringLiteral("Thunderbolt Bridge"), {}}});
}

QString SimulatedMac::rootPath() const { return dir_.path(); }
QString SimulatedMac::applicationsPath() const {
  return rootPath() + QStringLiteral("/Applications");
}
QString SimulatedMac::homePath() const { return rootPath() + QStringLiteral("/Users/user"); }
QString SimulatedMac::launchAgentsPath() const {
  return homePath() + QStringLiteral("/Library/LaunchAgents");
}
QString SimulatedMac::launchctlPath() const {
  return rootPath() + QStringLiteral("/bin/launchctl");
}
QString SimulatedMac::networksetupPath() const {
  return toolsDir() + QStringLiteral("/networksetup");
}
QString SimulatedMac::toolsDir() const { return rootPath() + QStringLiteral("/usr/sbin"); }
QString SimulatedMac::zdotDir() const { return StatePaths(rootPath()).stateDir() + "/zdotdir"; }

QProcessEnvironment SimulatedMac::processEnvironment(const QProcessEnvironment& base) const {
  QProcessEnvironment environment = base;
  const QString rest = base.value(QStringLiteral("PATH"));
  environment.insert(QLatin1String(rootVariable), rootPath());
  environment.insert(QStringLiteral("PATH"),
                     rest.isEmpty() ? toolsDir() : toolsDir() + QLatin1Char(':') + rest);
  environment.insert(QStringLiteral("ZDOTDIR"), zdotDir());
  return environment;
}

void SimulatedMac::exportToEnvironment() const {
  const QProcessEnvironment environment =
      processEnvironment(QProcessEnvironment::systemEnvironment());
  for (const char* name : {rootVariable, "PATH", "ZDOTDIR"}) {
    qputenv(name, environment.value(QLatin1String(name)).toLocal8Bit());
  }
}

bool SimulatedMac::setServices(const QList<NetworkService>& services) {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  if (!lock.isLocked()) return false;
  QList<ServiceEntry> entries;
  for (const NetworkService& service : services) entries.append({service.name, service.enabled});
  if (!writeServices(paths, entries)) return false;
  // Servers of services no longer listed go with them.
  QDir dns(paths.dnsDir());
  for (const QString& file : dns.entryList(QDir::Files | QDir::Hidden)) dns.remove(file);
  for (const NetworkService& service : services) {
    if (!writeDnsServers(paths, service.name, service.dnsServers)) return false;
  }
  return true;
}

QList<NetworkService> SimulatedMac::services() const {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  QList<NetworkService> services;
  for (const ServiceEntry& entry : readServices(paths)) {
    services.append({entry.name, readDnsServers(paths, entry.name), entry.enabled});
  }
  return services;
}

bool SimulatedMac::setDnsServers(const QString& service, const QStringList& servers) {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  return lock.isLocked() && writeDnsServers(paths, service, servers);
}

QStringList SimulatedMac::dnsServers(const QString& service) const {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  return readDnsServers(paths, service);
}

bool SimulatedMac::setRefusing(const QString& service, bool refusing) {
  return toggleLine(StatePaths(rootPath()).refusingFile(), service, refusing);
}

bool SimulatedMac::setQuiet(const QString& tool, const QString& command, bool quiet) {
  const QString line = command.isEmpty() ? tool : tool + QLatin1Char(' ') + command;
  return toggleLine(StatePaths(rootPath()).quietFile(), line, quiet);
}

bool SimulatedMac::toggleLine(const QString& file, const QString& line, bool present) {
  if (line.isEmpty() || line.contains(QLatin1Char('\n'))) return false;
  const StateLock lock{StatePaths(rootPath())};
  if (!lock.isLocked()) return false;
  QStringList lines = readLines(file);
  lines.removeAll(line);
  if (present) lines << line;
  return writeLines(file, lines);
}

QList<QStringList> SimulatedMac::calls() const {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  return readCalls(paths);
}

bool SimulatedMac::clearCalls() {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  return lock.isLocked() && QFile(paths.callLog()).open(QIODevice::WriteOnly | QIODevice::Truncate);
}

QStringList SimulatedMac::loadedAgents() const {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  return readLines(paths.loadedAgentsFile());
}

}  // namespace trevlin::hostsim
