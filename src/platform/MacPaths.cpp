#include "platform/MacPaths.h"

#include "platform/FileManager.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#if defined(TREVLIN_WITH_HOSTSIM)
#include "hostsim/RootLayout.h"
#endif

namespace platform::MacPaths {

QString zsh() { return QStringLiteral("/bin/zsh"); }

namespace {

// True when `path` is still the private, empty, real folder it was made as.
bool isUntouchedFolder(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isDir()) return false;
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  if (info.permissions() & others) return false;
  return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QProcessEnvironment withEmptyStartupFolder(QProcessEnvironment environment) {
  environment.insert(QStringLiteral("ZDOTDIR"), emptyStartupFolder());
  return environment;
}

}  // namespace

QString emptyStartupFolder() {
  static QMutex mutex;
  static std::unique_ptr<QTemporaryDir> folder;
  const QMutexLocker locker(&mutex);
  if (folder && folder->isValid() && isUntouchedFolder(folder->path())) return folder->path();
  // What stands at the old path now is not ours to remove when it is a link.
  if (folder && QFileInfo(folder->path()).isSymLink()) folder->setAutoRemove(false);
  folder =
      std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trevlin-zsh-XXXXXX"));
  if (folder->isValid() && isUntouchedFolder(folder->path())) return folder->path();
  // A folder that holds no start-up file and that the user cannot fill.
  return QStringLiteral("/var/empty");
}

#if defined(Q_OS_MACOS)

QString launchctl() { return QStringLiteral("/bin/launchctl"); }
QString applicationsFolder() { return QStringLiteral("/Applications"); }
QString homeDirectory() { return QDir::homePath(); }
QString simulatedRoot() { return {}; }
QProcessEnvironment childProcessEnvironment() {
  return withEmptyStartupFolder(QProcessEnvironment::systemEnvironment());
}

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
  return withEmptyStartupFolder(
      trevlin::hostsim::RootLayout(simulatedRoot()).processEnvironment(base));
#else
  QProcessEnvironment environment = base;
  environment.insert(QLatin1String(rootVariable), simulatedRoot());
  return withEmptyStartupFolder(environment);
#endif
}

#endif

}  // namespace platform::MacPaths
