#include "platform/MacPaths.h"

#include "platform/FileManager.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(TREVLIN_WITH_HOSTSIM)
#include "hostsim/RootLayout.h"
#endif

extern char** environ;

namespace platform::MacPaths {

QString zsh() { return QStringLiteral("/bin/zsh"); }

namespace {

// True when `path` is still the private, empty, real folder it was made as. Plain system calls:
// this runs before the first command of a start, where Qt's file classes would be loaded only
// for it.
bool isUntouchedFolder(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if (info.st_mode & (S_IRWXG | S_IRWXO)) return false;
  DIR* folder = ::opendir(path.constData());
  if (!folder) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  ::closedir(folder);
  return empty;
}

// A folder made for this process, removed with whatever was put in it when it is replaced or
// when the process ends. What stands at its path once it is a link is not ours to remove.
class OwnFolder {
 public:
  static std::unique_ptr<OwnFolder> make() {
    QByteArray path = QFile::encodeName(QDir::tempPath()) + "/trevlin-zsh-XXXXXX";
    if (!::mkdtemp(path.data())) return nullptr;  // mkdtemp makes it 0700
    return std::unique_ptr<OwnFolder>(new OwnFolder(std::move(path)));
  }
  ~OwnFolder() {
    struct stat info {};
    if (::lstat(path_.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if (::rmdir(path_.constData()) != 0) QDir(QFile::decodeName(path_)).removeRecursively();
  }
  const QByteArray& path() const { return path_; }

 private:
  explicit OwnFolder(QByteArray path) : path_(std::move(path)) {}
  QByteArray path_;
};

QProcessEnvironment withStartupFolder(QProcessEnvironment environment, const QString& folder) {
  environment.insert(QStringLiteral("ZDOTDIR"), folder);
  return environment;
}

// The environment of child processes before their start-up folder is set.
QProcessEnvironment childEnvironmentBase();

// The process's folder: removed by its destructor at the end of the process, or before, when
// the process ends without static destructors (exitProcess).
QMutex startupFolderMutex;
std::unique_ptr<OwnFolder> startupFolder;

}  // namespace

QString emptyStartupFolder() {
  const QMutexLocker locker(&startupFolderMutex);
  auto& folder = startupFolder;
  if (folder && isUntouchedFolder(folder->path())) return QFile::decodeName(folder->path());
  folder = OwnFolder::make();
  if (folder && isUntouchedFolder(folder->path())) return QFile::decodeName(folder->path());
  // A folder that holds no start-up file and that the user cannot fill.
  return QStringLiteral("/var/empty");
}

void removeEmptyStartupFolder() {
  const QMutexLocker locker(&startupFolderMutex);
  startupFolder.reset();
}

QProcessEnvironment childProcessEnvironment() {
  return withStartupFolder(childEnvironmentBase(), emptyStartupFolder());
}

namespace {

// Whether this process's environment is, entry for entry, `seen`.
bool environmentIs(const std::vector<std::string>& seen) {
  size_t i = 0;
  for (char** entry = environ; *entry; ++entry, ++i) {
    if (i == seen.size() || seen[i] != *entry) return false;
  }
  return i == seen.size();
}

std::vector<std::string> environmentNow() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace

std::shared_ptr<const CStringArray> childExecEnvironment() {
  // What the last one was made from: this process's environment (which also decides the
  // simulated Mac's root) and the start-up folder.
  static QMutex mutex;
  static std::vector<std::string> madeFrom;
  static QString madeWithFolder;
  static std::shared_ptr<const CStringArray> made;
  const QString folder = emptyStartupFolder();
  const QMutexLocker locker(&mutex);
  if (made && folder == madeWithFolder && environmentIs(madeFrom)) return made;
  madeFrom = environmentNow();
  madeWithFolder = folder;
  made = std::make_shared<const CStringArray>(
      environmentEntries(withStartupFolder(childEnvironmentBase(), folder)));
  return made;
}

#if defined(Q_OS_MACOS)

QString launchctl() { return QStringLiteral("/bin/launchctl"); }
QString applicationsFolder() { return QStringLiteral("/Applications"); }
QString homeDirectory() { return QDir::homePath(); }
QString simulatedRoot() { return {}; }

namespace {
QProcessEnvironment childEnvironmentBase() { return QProcessEnvironment::systemEnvironment(); }
}  // namespace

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

namespace {

QProcessEnvironment childEnvironmentBase() {
  const QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
#if defined(TREVLIN_WITH_HOSTSIM)
  return trevlin::hostsim::RootLayout(simulatedRoot()).processEnvironment(base);
#else
  QProcessEnvironment environment = base;
  environment.insert(QLatin1String(rootVariable), simulatedRoot());
  return environment;
#endif
}

}  // namespace

#endif

}  // namespace platform::MacPaths
