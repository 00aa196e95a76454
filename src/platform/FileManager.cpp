#include "platform/FileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Writes `bytes` into a new file of its own name beside `target` (made 0600 by mkstemp, then
// given `mode` when there is one) and closes it, first flushing it to the disk when `flush` says
// so. `temporary` is set to the new file's name once it exists. Empty on success, else what
// failed.
QString writeBeside(const QByteArray& target, const QByteArray& bytes, bool flush,
                    std::optional<mode_t> mode, QByteArray& temporary) {
  const qsizetype slash = target.lastIndexOf('/');
  QByteArray name = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return systemError("create");
  temporary = name;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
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
