#include "platform/FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace platform::FileManager {

namespace {

QString systemError(const char* step) {
  return QString::fromLatin1(step) + QStringLiteral(": ") +
         QString::fromLocal8Bit(std::strerror(errno));
}

// Writes every byte, going on after short writes and interruptions.
bool writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// The name of the files written beside `target` before they take its place: "." and the
// target's name, a dot and six letters or digits that mkstemp chooses.
QByteArray temporaryPrefix(const QByteArray& target) {
  const qsizetype slash = target.lastIndexOf('/');
  return target.left(slash + 1) + '.' + target.mid(slash + 1) + '.';
}

bool isTemporaryName(const QByteArray& name, const QByteArray& prefix) {
  if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) return false;
  for (const char c : name.mid(prefix.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// A new file of its own name beside `target` (0600, made by mkstemp), locked for as long as it
// is open: the clean-up of leftovers leaves a file alone while its writer lives. A file that a
// clean-up removed before it was locked is given up for another. -1 when none can be made.
int createLockedBeside(const QByteArray& target, QByteArray& name) {
  for (int attempt = 0;; ++attempt) {
    name = temporaryPrefix(target) + "XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // A file system without locks still writes: its leftovers are then never taken for dead.
    if (::flock(fd, LOCK_EX) != 0) return fd;
    struct stat info {};
    const bool removed = ::fstat(fd, &info) == 0 && info.st_nlink == 0;
    if (!removed || attempt == 2) return fd;
    ::close(fd);
  }
}

// Writes `bytes` into a new file of its own name beside `target` (made 0600 by mkstemp, then
// given `mode` when there is one) and closes it, first flushing it to the disk when `flush` says
// so. `temporary` is set to the new file's name once it exists. Empty on success, else what
// failed.
QString writeBeside(const QByteArray& target, const QByteArray& bytes, bool flush,
                    std::optional<mode_t> mode, QByteArray& temporary) {
  // A write past the process's file-size limit fails (EFBIG) instead of ending the process; the
  // programs it starts get the signal's default action back (Process).
  static std::once_flag fileSizeSignalIgnored;
  std::call_once(fileSizeSignalIgnored, [] { ::signal(SIGXFSZ, SIG_IGN); });

  QByteArray name;
  const int fd = createLockedBeside(target, name);
  if (fd < 0) return systemError("create");
  temporary = name;
  QString problem;
  if (!writeAll(fd, bytes))
    problem = systemError("write");
  else if (mode && ::fchmod(fd, *mode) != 0)
    problem = systemError("chmod");
  else if (flush && ::fsync(fd) != 0)
    problem = systemError("flush");
  if (::close(fd) != 0 && problem.isEmpty()) problem = systemError("close");
  return problem;
}

}  // namespace

QList<QUrl> documentDirectoryURLs() {
  QList<QUrl> urls;
  const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!path.isEmpty()) urls.append(QUrl::fromLocalFile(path + u'/'));
  return urls;
}

bool createDirectory(const QString& path) {
  const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QFileInfo info(clean);
  if (info.isDir()) return true;
  if (info.exists() || info.isSymLink()) return false;
  const QString parent = info.absolutePath();
  if (parent != clean && !createDirectory(parent)) return false;
  const QByteArray name = QFile::encodeName(clean);
  return ::mkdir(name.constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(clean).isDir());
}

QString writePrivateFile(const QString& path, const QByteArray& bytes, Durability durability) {
  const QFileInfo target(path);
  const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
  QByteArray temporary;
  // 0600 is mkstemp's mode: the file stays this user's.
  QString problem =
      writeBeside(targetName, bytes, durability == Durability::flushed, std::nullopt, temporary);
  if (problem.isEmpty() && ::rename(temporary.constData(), targetName.constData()) != 0)
    problem = systemError("rename");
  if (!problem.isEmpty()) {
    if (!temporary.isEmpty()) ::unlink(temporary.constData());
    return problem;
  }
  if (durability == Durability::sessionOnly) return {};
  // The folder's entry for the renamed file reaches the disk too.
  const int folder =
      ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

void removeLeftoverTemporaryFiles(const QString& path) {
  const QFileInfo target(path);
  const QByteArray prefix = temporaryPrefix(QFile::encodeName(target.fileName()));
  DIR* folder = ::opendir(QFile::encodeName(target.absolutePath()).constData());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    const QByteArray name(entry->d_name);
    if (!isTemporaryName(name, prefix)) continue;
    const int fd =
        ::openat(::dirfd(folder), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // This user's regular file that no live writer holds, still at the name it was found at.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(::dirfd(folder), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
      ::unlinkat(::dirfd(folder), name.constData(), 0);
    ::close(fd);
  }
  ::closedir(folder);
}

QString copyNewFile(const QString& source, const QString& destination) {
  const QByteArray target = QFile::encodeName(destination);
  struct stat existing {};
  if (::lstat(target.constData(), &existing) == 0) return QStringLiteral("Destination file exists");
  // Read through Qt: the source may be one of the application's built-in resources.
  QFile input(source);
  if (!input.open(QIODevice::ReadOnly)) return input.errorString();
  const QByteArray bytes = input.readAll();
  if (input.error() != QFileDevice::NoError) return input.errorString();

  QByteArray temporary;
  QString problem = writeBeside(target, bytes, false, 0644, temporary);
  // link() never replaces what is at the name, even when it appeared since the check above.
  if (problem.isEmpty() && ::link(temporary.constData(), target.constData()) != 0)
    problem = errno == EEXIST ? QStringLiteral("Destination file exists") : systemError("link");
  if (!temporary.isEmpty()) ::unlink(temporary.constData());
  return problem;
}

QStringList entriesEndingWith(const QString& folder, const QString& suffix, QDir::Filters filters,
                              QDir::SortFlags sort) {
  QStringList names = QDir(folder).entryList(filters, sort);
  names.removeIf([&](const QString& name) { return !name.endsWith(suffix); });
  return names;
}

}  // namespace platform::FileManager
