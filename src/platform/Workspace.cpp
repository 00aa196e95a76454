#include "platform/Workspace.h"

#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/FileManager.h"
#include "platform/MacPaths.h"
#include "platform/MainQueue.h"
#include "platform/ProcessExit.h"
#include "platform/PropertyList.h"
#include "platform/SocketConnection.h"
#include "platform/SocketListener.h"

#if defined(TREVLIN_WITH_HOSTSIM)
#include "hostsim/SimulatedState.h"
#endif

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int requestTimeoutMs = 2000;
const QByteArray terminateRequest = QByteArrayLiteral("terminate\n");

// The start time of a live process of this user (in clock ticks since boot, which together with
// the process identifier names one process for good); nothing when there is no such process.
std::optional<qint64> liveProcessStartTime(qint64 pid) {
  const QByteArray proc = "/proc/" + QByteArray::number(pid);
  struct stat info {};
  if (::stat(proc.constData(), &info) != 0 || info.st_uid != ::geteuid()) return std::nullopt;
  // One read with the system's own calls: through a QFile, the size queries and buffered reads
  // of this file, which tells no size, took about a millisecond at every start.
  const int fd = ::open(proc + "/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[1024];
  ssize_t got = -1;
  do {
    got = ::read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return std::nullopt;
  const QByteArray stat(buffer, got);
  // The command name in parentheses may hold blanks: the fields counted start after it.
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X") return std::nullopt;
  bool ok = false;
  const qint64 startTime = fields.at(19).toLongLong(&ok);
  return ok ? std::optional<qint64>(startTime) : std::nullopt;
}

// True when `path` is an entry of the given type that belongs to this user (links are not
// followed).
bool ownedEntry(const QString& path, mode_t type) {
  struct stat info {};
  const QByteArray name = QFile::encodeName(path);
  return ::lstat(name.constData(), &info) == 0 && (info.st_mode & S_IFMT) == type &&
         info.st_uid == ::geteuid();
}

// The credentials of the process at the other end of a connected local socket.
std::optional<ucred> peerCredentials(int descriptor) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
    return std::nullopt;
  }
  return credentials;
}

// Whether `folder` is a folder of this user's that no one else may enter (links are not
// followed).
bool isPrivateFolder(const QByteArray& folder) {
  struct stat info {};
  return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The registration folder, private to this user (created when `create` is set); empty when
// there is none or it is not private.
QString privateFolder(bool create) {
  const QString folder = Workspace::runningApplicationsFolder();
  if (folder.isEmpty()) return {};
  if (create) FileManager::createDirectory(folder);
  const QByteArray name = QFile::encodeName(folder);
  if (!isPrivateFolder(name)) {
    qWarning("Workspace: %s is not a folder private to this user; no running applications",
             name.constData());
    return {};
  }
  return folder;
}

QString recordPath(const QString& folder, qint64 pid) {
  return folder + QLatin1Char('/') + QString::number(pid) + QStringLiteral(".json");
}

QString socketPath(const QString& folder, qint64 pid) {
  return folder + QLatin1Char('/') + QString::number(pid) + QStringLiteral(".sock");
}

QString bundleName() {
  const QVariantMap info = Bundle::main().infoDictionary();
  const QString display = info.value(QStringLiteral("CFBundleDisplayName")).toString();
  return display.isEmpty() ? info.value(QStringLiteral("CFBundleName")).toString() : display;
}

// The lines a peer sends, each handed on whole, its line feed included, when it is at most
// maxRequestLine bytes long. A longer line is dropped as it arrives, up to its line feed, so
// that no more than maxRequestLine bytes are ever kept for a peer.
class RequestLines {
 public:
  static constexpr qsizetype maxRequestLine = 64;

  template <typename Handler>
  void feed(QByteArrayView data, Handler&& handle) {
    while (!data.isEmpty()) {
      const qsizetype end = data.indexOf('\n');
      const QByteArrayView part = end < 0 ? data : data.first(end + 1);
      data = data.sliced(part.size());
      if (!overlong_ && line_.size() + part.size() > maxRequestLine) {
        overlong_ = true;
        line_.clear();
      }
      if (!overlong_) line_ += part;
      if (end < 0) continue;
      if (!overlong_) handle(std::as_const(line_));
      line_.clear();
      overlong_ = false;
    }
  }

 private:
  QByteArray line_;
  bool overlong_ = false;
};

// This process's registration: the record and the socket that answers terminate requests.
class Registration : public QObject {
 public:
  // Empty once the process is registered, else why it cannot be.
  static QString open() {
    static Registration* registration = nullptr;
    if (registration) return {};
    auto* created = new Registration;
    const QString problem = created->listen();
    if (!problem.isEmpty()) {
      delete created;
      return problem;
    }
    registration = created;
    return {};
  }

 private:
  Registration() : QObject(QCoreApplication::instance()) {}

  QString listen() {
    folder_ = privateFolder(true);
    const qint64 pid = ::getpid();
    const auto startTime = liveProcessStartTime(pid);
    const QString identifier = Bundle::main().bundleIdentifier();
    if (folder_.isEmpty()) return QStringLiteral("no folder private to this user");
    if (!startTime) return QStringLiteral("no start time of this process");
    if (identifier.isEmpty()) return QStringLiteral("no bundle identifier");

    record_ = recordPath(folder_, pid);
    const QString socket = socketPath(folder_, pid);
    // The listener first removes a socket left by an earlier process with this number. The
    // socket needs no access options of its own: it lies in a folder that only this user can
    // enter, and every peer's user is checked as it connects.
    listener_ = new SocketListener([this](int descriptor) { accept(descriptor); }, this);
    if (!listener_->listenLocal(socket))
      return QStringLiteral("cannot listen on %1: %2").arg(socket, listener_->errorString());

    const QJsonObject record{{QStringLiteral("pid"), pid},
                             {QStringLiteral("startTime"), *startTime},
                             {QStringLiteral("bundleIdentifier"), identifier},
                             {QStringLiteral("localizedName"), bundleName()}};
    // The record lasts as long as this process, in the session's runtime folder: it is
    // replaced whole, without waiting for the disk.
    const QString problem =
        FileManager::writePrivateFile(record_, QJsonDocument(record).toJson(QJsonDocument::Compact),
                                      FileManager::Durability::sessionOnly);
    if (!problem.isEmpty()) return QStringLiteral("cannot write %1: %2").arg(record_, problem);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { unregister(); });
    return {};
  }

  void unregister() {
    QFile::remove(record_);
    if (listener_) listener_->close();
  }

  void accept(int descriptor) {
    // The peer's user is checked before anything it sent is read.
    const auto peer = peerCredentials(descriptor);
    if (!peer || peer->uid != ::geteuid()) {
      ::close(descriptor);
      return;
    }
    auto* connection = new SocketConnection(descriptor, this);
    connection->received = [lines = RequestLines()](QByteArrayView data) mutable {
      lines.feed(data, [](const QByteArray& line) {
        if (line == terminateRequest) MainQueue::async([] { Application::shared().terminate(); });
      });
    };
  }

  QString folder_;
  QString record_;
  SocketListener* listener_ = nullptr;
};

bool isBundleExecutable() {
  if (!QCoreApplication::instance()) return false;
  const QString executable =
      Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")).toString();
  return !executable.isEmpty() &&
         QFileInfo(QCoreApplication::applicationFilePath()).fileName() == executable;
}

struct Listed {
  RunningApplication application;
  qint64 startTime = 0;
};

// A socket connected to the local socket at `path`; -1 when none answers in time. A local
// connection is made at once or not at all: while the listener's queue of connections is full
// the call fails with EAGAIN, and it is made again shortly until the time is up.
int connectLocal(const QString& path, int timeoutMs) {
  const std::optional<sockaddr_un> address = localSocketAddress(path);
  if (!address) return -1;
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) return -1;
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0)
      return descriptor;
    if (errno == EINTR) continue;
    if (errno != EAGAIN || deadline.hasExpired()) break;
    ::poll(nullptr, 0, static_cast<int>(std::min<qint64>(10, deadline.remainingTime())));
  }
  ::close(descriptor);
  return -1;
}

// Sends all of `data` on a non-blocking socket, waiting for room up to the time given; whether
// it was all sent.
bool sendWithin(int descriptor, QByteArrayView data, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  while (!data.isEmpty()) {
    const ssize_t sent =
        ::send(descriptor, data.data(), static_cast<size_t>(data.size()), MSG_NOSIGNAL);
    if (sent > 0) {
      data = data.sliced(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    pollfd room{descriptor, POLLOUT, 0};
    const int ready = ::poll(&room, 1, static_cast<int>(deadline.remainingTime()));
    if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
  }
  return true;
}

}  // namespace

bool RunningApplication::terminate() const {
  if (endpoint_.isEmpty() || !ownedEntry(endpoint_, S_IFSOCK)) return false;
  const int socket = connectLocal(endpoint_, requestTimeoutMs);
  if (socket < 0) return false;
  // Only the listed process itself may receive the request.
  const auto peer = peerCredentials(socket);
  const bool sent = peer && peer->uid == ::geteuid() && peer->pid == processIdentifier_ &&
                    sendWithin(socket, terminateRequest, requestTimeoutMs);
  ::close(socket);
  return sent;
}

Workspace::Workspace() {
  static const bool registered = [] {
    if (!isBundleExecutable()) return false;
    const QString problem = Registration::open();
    if (problem.isEmpty()) return true;
    // Unlisted, this copy could neither be asked to quit nor be told apart from another one.
    std::fprintf(stderr, "This copy cannot be listed among the running copies (%s); it ends\n",
                 qPrintable(problem));
    exitProcess(1);
    return false;
  }();
  Q_UNUSED(registered);
  watchActivations();
}

namespace {

// The list of activations the simulated Mac keeps; empty on a Mac.
QString activationsFile() {
  const QString root = MacPaths::simulatedRoot();
  if (root.isEmpty()) return {};
#if defined(TREVLIN_WITH_HOSTSIM)
  return trevlin::hostsim::StatePaths(root).activationsFile();
#else
  return root + QStringLiteral("/hostsim/workspace/activations");
#endif
}

QVariantMap infoDictionary(const QString& bundlePath) {
  QFile file(bundlePath + QStringLiteral("/Contents/Info.plist"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const auto plist = PropertyList::read(file.read(1 << 20));
  if (!plist) {
    // Such a bundle has no identifier and no icon here: the application listing leaves it out.
    qWarning(
        "Workspace: %s is not a property list that can be read (malformed, larger than "
        "1 MB or nested deeper than %d levels); the application is left out",
        qPrintable(file.fileName()), PropertyList::maxDepth);
    return {};
  }
  return plist->toMap();
}

}  // namespace

void Workspace::watchActivations() {
  activations_ = activationsFile();
  if (activations_.isEmpty() || !QCoreApplication::instance()) return;
  const QString folder = QFileInfo(activations_).absolutePath();
  QDir().mkpath(folder);
  readOffset_ = QFileInfo(activations_).size();
  watcher_ = new QFileSystemWatcher(this);
  // The folder tells when the list is created; the file when it grows.
  watcher_->addPath(folder);
  if (QFileInfo::exists(activations_)) watcher_->addPath(activations_);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    if (QFileInfo::exists(activations_) && !watcher_->files().contains(activations_))
      watcher_->addPath(activations_);
    readActivations();
  });
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { readActivations(); });
}

void Workspace::readActivations() {
  QFile file(activations_);
  if (!file.open(QIODevice::ReadOnly)) return;
  if (file.size() < readOffset_) readOffset_ = 0;  // the list was started afresh
  if (!file.seek(readOffset_)) return;
  const QByteArray added = file.readAll();
  const qsizetype end = added.lastIndexOf('\n');
  if (end < 0) return;  // a line still being written
  readOffset_ += end + 1;
  for (const QByteArray& line : added.left(end).split('\n')) {
    const QJsonObject record = QJsonDocument::fromJson(line).object();
    if (record.isEmpty()) continue;
    RunningApplication application;
    application.localizedName_ = record.value(QStringLiteral("localizedName")).toString();
    application.bundleIdentifier_ = record.value(QStringLiteral("bundleIdentifier")).toString();
    center_.post(didActivateApplicationNotification,
                 QVariantMap{{applicationKey, QVariant::fromValue(application)}});
  }
}

std::optional<RunningApplication> Workspace::activatedApplication(
    const Notification& notification) {
  const QVariant value = notification.object.toMap().value(applicationKey);
  if (!value.canConvert<RunningApplication>()) return std::nullopt;
  return value.value<RunningApplication>();
}

std::optional<QUrl> Workspace::urlForApplicationWithBundleIdentifier(
    const QString& bundleIdentifier) const {
  return urlsForApplicationsWithBundleIdentifiers({bundleIdentifier}).constFirst();
}

QList<std::optional<QUrl>> Workspace::urlsForApplicationsWithBundleIdentifiers(
    const QStringList& bundleIdentifiers) const {
  QList<std::optional<QUrl>> answers(bundleIdentifiers.size());
  QList<qsizetype> pending;
  for (qsizetype i = 0; i < bundleIdentifiers.size(); ++i) {
    if (!bundleIdentifiers.at(i).isEmpty()) pending.append(i);
  }
  if (pending.isEmpty()) return answers;

  // The bundles at the top level first, then those one folder down, each in name order.
  const QDir applications(MacPaths::applicationsFolder());
  QStringList bundles;
  QStringList folders;
  for (const QFileInfo& entry :
       applications.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    (entry.fileName().endsWith(QLatin1String(".app")) ? bundles : folders)
        << entry.absoluteFilePath();
  }
  for (const QString& folder : folders) {
    for (const QFileInfo& entry : QDir(folder).entryInfoList(
             {QStringLiteral("*.app")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      bundles << entry.absoluteFilePath();
    }
  }
  // The first bundle that carries an identifier answers for it, whatever its letter case.
  QHash<QString, QUrl> byIdentifier;
  for (const QString& bundle : bundles) {
    const QString identifier =
        infoDictionary(bundle).value(QStringLiteral("CFBundleIdentifier")).toString();
    const QString key = identifier.toCaseFolded();
    if (!identifier.isEmpty() && !byIdentifier.contains(key))
      byIdentifier.insert(key, QUrl::fromLocalFile(bundle));
  }
  for (const qsizetype i : pending) {
    const auto found = byIdentifier.constFind(bundleIdentifiers.at(i).toCaseFolded());
    if (found != byIdentifier.constEnd()) answers[i] = *found;
  }
  return answers;
}

QList<QByteArray> Workspace::applicationsFolderEntries() {
  QList<QByteArray> names;
  const QByteArray folder = QFile::encodeName(MacPaths::applicationsFolder());
  DIR* directory = ::opendir(folder.constData());
  if (!directory) return names;
  while (const dirent* entry = ::readdir(directory)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.append(name);
  }
  ::closedir(directory);
  return names;
}

QIcon Workspace::iconForFile(const QString& path) const {
  QString iconFile = infoDictionary(path).value(QStringLiteral("CFBundleIconFile")).toString();
  if (!iconFile.isEmpty() && !iconFile.contains(QLatin1Char('/'))) {
    const QString resources = path + QStringLiteral("/Contents/Resources/");
    for (const QString& candidate :
         {iconFile, iconFile + QStringLiteral(".png"), iconFile + QStringLiteral(".svg")}) {
      if (!QFileInfo(resources + candidate).isFile()) continue;
      const QIcon icon(resources + candidate);
      if (!icon.isNull()) return icon;
    }
  }
  if (!iconProvider_) iconProvider_ = std::make_unique<QFileIconProvider>();
  return iconProvider_->icon(QFileInfo(path));
}

Workspace::~Workspace() = default;

bool Workspace::registerCurrentApplication() { return Registration::open().isEmpty(); }

QString Workspace::runningApplicationsFolder() {
  const QByteArray mac = QCryptographicHash::hash(QFile::encodeName(MacPaths::simulatedRoot()),
                                                  QCryptographicHash::Sha1);
  const QString name = QStringLiteral("trevlin-apps-") + QString::fromLatin1(mac.toHex().left(16));
  // Qt gives no runtime folder when the one it would use is not this user's own with mode 0700
  // (with XDG_RUNTIME_DIR unset, another user may have made it under /tmp beforehand).
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) {
    const QString folder = runtime + u'/' + name;
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 ||
        isPrivateFolder(QFile::encodeName(folder)))
      return folder;
  }
  // Else a folder in the user's own data folder, which no other user can make beforehand.
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
  return data + QStringLiteral("/trevlin/") + name;
}

QList<RunningApplication> Workspace::runningApplications() const {
  const QString folder = privateFolder(false);
  if (folder.isEmpty()) return {};
  QList<Listed> listed;
  const QStringList records =
      FileManager::entriesEndingWith(folder, QStringLiteral(".json"), QDir::Files | QDir::System);
  for (const QString& name : records) {
    const QString path = folder + QLatin1Char('/') + name;
    if (!ownedEntry(path, S_IFREG)) continue;  // not this user's: left alone
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QJsonObject record = QJsonDocument::fromJson(file.read(4096)).object();
    file.close();
    const qint64 pid = record.value(QStringLiteral("pid")).toInteger();
    const qint64 startTime = record.value(QStringLiteral("startTime")).toInteger(-1);
    const QString identifier = record.value(QStringLiteral("bundleIdentifier")).toString();
    const bool wellFormed = pid > 0 && name == QString::number(pid) + QStringLiteral(".json");
    if (!wellFormed || liveProcessStartTime(pid) != startTime) {
      // The process has ended (or its number now belongs to another one): stale.
      QFile::remove(path);
      if (wellFormed) QFile::remove(socketPath(folder, pid));
      continue;
    }
    Listed entry;
    entry.application.bundleIdentifier_ = identifier;
    entry.application.localizedName_ = record.value(QStringLiteral("localizedName")).toString();
    entry.application.processIdentifier_ = pid;
    entry.application.endpoint_ = socketPath(folder, pid);
    entry.startTime = startTime;
    listed.append(entry);
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
    return a.startTime != b.startTime
               ? a.startTime < b.startTime
               : a.application.processIdentifier_ < b.application.processIdentifier_;
  });
  QList<RunningApplication> applications;
  for (const Listed& entry : listed) applications.append(entry.application);
  return applications;
}

}  // namespace platform
