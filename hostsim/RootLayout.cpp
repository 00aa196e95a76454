/*
 * Maps the places of a simulated Mac to paths below one root folder, and prepares that folder for
 * use. The path methods only build strings; layOut creates the folders, places the tools and
 * writes the initial state files. It can be run again on the same root: what is already there is
 * kept or replaced as needed. processEnvironment then gives child processes the variables that
 * lead them to this root.
 */
#include "hostsim/RootLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "hostsim/SimulatedState.h"

namespace trevlin::hostsim {

RootLayout::RootLayout(QString root) : root_(std::move(root)) {}

QString RootLayout::applicationsPath() const { return root_ + QStringLiteral("/Applications"); }
QString RootLayout::homePath() const { return root_ + QStringLiteral("/Users/user"); }
QString RootLayout::launchAgentsPath() const {
  return homePath() + QStringLiteral("/Library/LaunchAgents");
}
QString RootLayout::launchctlPath() const { return root_ + QStringLiteral("/bin/launchctl"); }
QString RootLayout::toolsDir() const { return root_ + QStringLiteral("/usr/sbin"); }
QString RootLayout::networksetupPath() const {
  return toolsDir() + QStringLiteral("/networksetup");
}
QString RootLayout::osascriptPath() const { return toolsDir() + QStringLiteral("/osascript"); }
QString RootLayout::zdotDir() const { return StatePaths(root_).stateDir() + "/zdotdir"; }

// The three variables replace whatever `base` holds for them; the others pass through. With the
// root "/tmp/r" and no PATH in `base`, PATH becomes "/tmp/r/usr/sbin:/usr/bin:/bin". The fallback
// also avoids a trailing colon, which shells read as the current directory.
QProcessEnvironment RootLayout::processEnvironment(const QProcessEnvironment& base) const {
  QProcessEnvironment environment = base;
  QString rest = base.value(QStringLiteral("PATH"));
  if (rest.isEmpty()) rest = QStringLiteral("/usr/bin:/bin");
  environment.insert(QLatin1String(rootVariable), root_);
  environment.insert(QStringLiteral("PATH"), toolsDir() + QLatin1Char(':') + rest);
  environment.insert(QStringLiteral("ZDOTDIR"), zdotDir());
  return environment;
}

namespace {

// Makes `place` a link to `built` unless it is one already.
bool linkTool(const QString& built, const QString& place) {
  const QFileInfo existing(place);
  if (existing.isSymLink() && existing.symLinkTarget() == QFileInfo(built).absoluteFilePath())
    return true;
  // exists() follows links and is false for a dangling one, so isSymLink() is needed to clear a
  // link whose target has gone.
  if ((existing.exists() || existing.isSymLink()) && !QFile::remove(place)) return false;
  // The copy is for places where no link can be made. It is not a link, so the next run replaces
  // it and picks up a rebuilt tool.
  return QFile::link(built, place) || QFile::copy(built, place);
}

}  // namespace

// Returns nothing on success and a message on the first failure; the steps done until then stay in
// place.
std::optional<QString> RootLayout::layOut(const QString& builtToolsDir) const {
  const StatePaths paths(root_);
  for (const QString& folder :
       {applicationsPath(), launchAgentsPath(), root_ + "/bin", toolsDir(), zdotDir(),
        paths.dnsDir(), QFileInfo(paths.loadedAgentsFile()).absolutePath(),
        QFileInfo(paths.activationsFile()).absolutePath()}) {
    if (!QDir().mkpath(folder)) return QStringLiteral("cannot create the folder ") + folder;
  }
  const QList<QPair<QString, QString>> tools = {
      {QStringLiteral("launchctl"), launchctlPath()},
      {QStringLiteral("networksetup"), networksetupPath()},
      {QStringLiteral("osascript"), osascriptPath()}};
  for (const auto& [name, place] : tools) {
    const QString built = builtToolsDir + QLatin1Char('/') + name;
    // Checked first because a link to a missing file can be created without an error.
    if (!QFileInfo(built).isExecutable())
      return QStringLiteral("the stand-in %1 has not been built: %2").arg(name, built);
    if (!linkTool(built, place)) return QStringLiteral("cannot place the stand-in ") + place;
  }
  // Stays in scope until the return, so looking for the service listing and writing it happen
  // under one lock.
  const StateLock lock(paths);
  if (!lock.isLocked()) return QStringLiteral("cannot lock ") + paths.lockFile();
  // Opening for append creates a missing log and keeps the lines of an existing one.
  QFile log(paths.callLog());
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
    return QStringLiteral("cannot create the call log ") + paths.callLog();
  // Written only when absent, so changes made to the services in an earlier run survive.
  if (!QFileInfo::exists(paths.servicesFile()) &&
      !writeServices(paths, {{QStringLiteral("Ethernet")},
                             {QStringLiteral("Wi-Fi")},
                             {QStringLiteral("Thunderbolt Bridge")}})) {
    return QStringLiteral("cannot write the service listing ") + paths.servicesFile();
  }
  return std::nullopt;
}

}  // namespace trevlin::hostsim
