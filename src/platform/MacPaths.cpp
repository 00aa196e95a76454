#include "platform/MacPaths.h"

#include "platform/FileManager.h"

#include <QDir>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <cstdio>

#if defined(TREVLIN_WITH_HOSTSIM)
#include "hostsim/RootLayout.h"
#endif

namespace platform::MacPaths {

QString zsh() { return QStringLiteral("/bin/zsh"); }

#if defined(Q_OS_MACOS)

QString launchctl() { return QStringLiteral("/bin/launchctl"); }
QString applicationsFolder() { return QStringLiteral("/Applications"); }
QString homeDirectory() { return QDir::homePath(); }
QString simulatedRoot() { return {}; }
QProcessEnvironment childProcessEnvironment() { return QProcessEnvironment::systemEnvironment(); }

#else

namespace {

constexpr char rootVariable[] = "TREVLIN_MAC_ROOT";

QString defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/trevlin/mac");
}

// Lays out the default root once per process (a root given from outside is used as it is).
void layOutDefaultRoot(const QString& root) {
  static QMutex mutex;
  static QSet<QString> done;
  const QMutexLocker locker(&mutex);
  if (done.contains(root)) return;
  done.insert(root);
  // The program's own folders, private to this user.
  FileManager::createDirectory(root);
#if defined(TREVLIN_WITH_HOSTSIM)
  if (const auto problem = trevlin::hostsim::RootLayout(root).layOut(qEnvironmentVariable(
          "TREVLIN_HOSTSIM_TOOLS_DIR", QStringLiteral(TREVLIN_HOSTSIM_TOOLS_DIR)))) {
    std::fprintf(stderr, "The simulated Mac in %s is incomplete: %s\n", qPrintable(root),
                 qPrintable(*problem));
  }
#endif
}

}  // namespace

QString simulatedRoot() {
  const QString given = qEnvironmentVariable(rootVariable);
  if (!given.isEmpty()) return QDir::cleanPath(given);
  const QString root = defaultRoot();
  layOutDefaultRoot(root);
  return root;
}

// The Mac's paths inside the root, as the simulated Mac lays them out (its user is "user").
QString launchctl() { return simulatedRoot() + QStringLiteral("/bin/launchctl"); }
QString applicationsFolder() { return simulatedRoot() + QStringLiteral("/Applications"); }
QString homeDirectory() { return simulatedRoot() + QStringLiteral("/Users/user"); }

QProcessEnvironment childProcessEnvironment() {
  const QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
#if defined(TREVLIN_WITH_HOSTSIM)
  return trevlin::hostsim::RootLayout(simulatedRoot()).processEnvironment(base);
#else
  QProcessEnvironment environment = base;
  environment.insert(QLatin1String(rootVariable), simulatedRoot());
  return environment;
#endif
}

#endif

}  // namespace platform::MacPaths
