#include "hostsim/SimulatedMac.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "hostsim/Applications.h"
#include "hostsim/RootLayout.h"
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
  // layOut() normally leaves its own explanation. The fallback covers an empty one, since
  // isValid() would otherwise report success after a failed layout.
  if (!layOut() && errorString_.isEmpty()) {
    errorString_ = QStringLiteral("cannot lay out the simulated Mac in ") + rootPath();
  }
}

SimulatedMac::~SimulatedMac() = default;

bool SimulatedMac::layOut() {
  if (const auto problem = RootLayout(rootPath()).layOut(builtToolsDir)) {
    errorString_ = *problem;
    return false;
  }
  return true;
}

QString SimulatedMac::rootPath() const { return dir_.path(); }
QString SimulatedMac::applicationsPath() const { return RootLayout(rootPath()).applicationsPath(); }
QString SimulatedMac::homePath() const { return RootLayout(rootPath()).homePath(); }
QString SimulatedMac::launchAgentsPath() const { return RootLayout(rootPath()).launchAgentsPath(); }
QString SimulatedMac::launchctlPath() const { return RootLayout(rootPath()).launchctlPath(); }
QString SimulatedMac::networksetupPath() const { return RootLayout(rootPath()).networksetupPath(); }
QString SimulatedMac::osascriptPath() const { return RootLayout(rootPath()).osascriptPath(); }
QString SimulatedMac::toolsDir() const { return RootLayout(rootPath()).toolsDir(); }
QString SimulatedMac::zdotDir() const { return RootLayout(rootPath()).zdotDir(); }

QProcessEnvironment SimulatedMac::processEnvironment(const QProcessEnvironment& base) const {
  return RootLayout(rootPath()).processEnvironment(base);
}

void SimulatedMac::exportToEnvironment() const {
  const QProcessEnvironment environment =
      processEnvironment(QProcessEnvironment::systemEnvironment());
  // Only these three variables are copied back, so the rest of the process environment stays as it
  // is.
  for (const char* name : {rootVariable, "PATH", "ZDOTDIR"}) {
    qputenv(name, environment.value(QLatin1String(name)).toLocal8Bit());
  }
}

// The listing goes first because writeServices() checks all names before it writes: a bad name
// fails here with the old listing and servers untouched. A failure further down leaves the new
// listing with only part of the servers. If a name occurs twice, both lines are listed, but they
// share one DNS file and the later entry decides its content.
bool SimulatedMac::setServices(const QList<NetworkService>& services) {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  if (!lock.isLocked()) return false;
  QList<ServiceEntry> entries;
  for (const NetworkService& service : services) entries.append({service.name, service.enabled});
  if (!writeServices(paths, entries)) return false;
  // Servers of services no longer listed go with them.
  QDir dns(paths.dnsDir());
  // The file names are collected before the first removal, so deleting does not disturb the loop.
  for (const QString& file : dns.entryList(QDir::Files | QDir::Hidden)) dns.remove(file);
  for (const NetworkService& service : services) {
    if (!writeDnsServers(paths, service.name, service.dnsServers)) return false;
  }
  return true;
}

QList<NetworkService> SimulatedMac::services() const {
  const StatePaths paths(rootPath());
  // One lock spans the listing and the DNS files, so a tool that takes the lock cannot change one
  // between the two reads. Calling dnsServers() in the loop would take a second lock and wait for
  // this one forever.
  const StateLock lock(paths);
  QList<NetworkService> services;
  for (const ServiceEntry& entry : readServices(paths)) {
    services.append({entry.name, readDnsServers(paths, entry.name), entry.enabled});
  }
  return services;
}

// The name is not compared with the listing: servers of an unlisted service are stored, but
// services() does not show them and the next setServices() removes them.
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
  // Has to be built like the key in isQuiet(), which compares whole lines. A line with the tool
  // alone therefore silences calls with an empty command, not every command of that tool.
  const QString line = command.isEmpty() ? tool : tool + QLatin1Char(' ') + command;
  return toggleLine(StatePaths(rootPath()).quietFile(), line, quiet);
}

bool SimulatedMac::toggleLine(const QString& file, const QString& line, bool present) {
  // Such a line would not survive the round trip: readLines() drops an empty one and splits one
  // with a line break in two.
  if (line.isEmpty() || line.contains(QLatin1Char('\n'))) return false;
  // The braces matter: with parentheses this would declare a function. The lock covers both the
  // read and the write, so a change made by a tool in between cannot be lost.
  const StateLock lock{StatePaths(rootPath())};
  if (!lock.isLocked()) return false;
  QStringList lines = readLines(file);
  // Removing first keeps the line at most once, however often it is switched on; switching it on
  // again moves it to the end.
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

QString SimulatedMac::installApplication(const QString& bundleName, const QString& bundleIdentifier,
                                         const QString& name) {
  return writeApplicationBundle(applicationsPath(), bundleName, bundleIdentifier, name);
}

bool SimulatedMac::activateApplication(const QString& localizedName,
                                       const QString& bundleIdentifier) {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  return lock.isLocked() && appendActivation(paths, localizedName, bundleIdentifier);
}

// A line such as ["Editor"] yields Editor, and repeated requests stay repeated. The empty piece
// after the last newline, like a line that is no JSON array, parses to an empty array and is
// skipped.
QStringList SimulatedMac::quitRequests() const {
  const StatePaths paths(rootPath());
  const StateLock lock(paths);
  QFile file(paths.quitRequestsFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList names;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QJsonArray request = QJsonDocument::fromJson(line).array();
    if (!request.isEmpty()) names << request.first().toString();
  }
  return names;
}

}  // namespace trevlin::hostsim
