/*
 * Keeps typed preference values in memory and mirrors them to one JSON file. A getter or setter
 * takes the mutex, first retries a file that could not be read, then works on the in-memory map.
 * Changes go into that map and into a list of unsaved changes, and then save() writes the whole
 * map. The unsaved list is what lets a file that becomes readable later be merged with newer
 * changes. Private helpers such as change(), save() and takeIn() do no locking, so callers must
 * already hold the mutex; the constructor runs before the object is shared.
 */
#include "platform/UserDefaults.h"

#include "platform/Bundle.h"
#include "platform/FileManager.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// standard() reads this once, when it builds its object, so a later change of the path has no
// effect on it.
QString& standardPathSetting() {
  static QString path;
  return path;
}

QVariant fromJson(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Bool: return value.toBool();
    case QJsonValue::Double: {
      const double d = value.toDouble();
      const auto n = static_cast<qint64>(d);
      if (static_cast<double>(n) == d) return n;
      return d;
    }
    case QJsonValue::String: return value.toString();
    case QJsonValue::Array: {
      QVariantList list;
      for (const auto& element : value.toArray()) list.append(fromJson(element));
      return list;
    }
    case QJsonValue::Object: {
      QVariantMap map;
      const QJsonObject object = value.toObject();
      for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), fromJson(*it));
      return map;
    }
    default: return {};
  }
}

// A type with no case of its own is stored as its text, and so reads back as a string.
QJsonValue toJson(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toLongLong();
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QJsonArray array;
      for (const auto& element : value.toList()) array.append(toJson(element));
      return array;
    }
    case QMetaType::QVariantMap: {
      QJsonObject object;
      const QVariantMap map = value.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), toJson(*it));
      return object;
    }
    default: return value.toString();
  }
}

// The file's values; nothing when it cannot be read as a JSON object.
std::optional<QVariantMap> readValues(const QByteArray& bytes) {
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  QVariantMap values;
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) values.insert(it.key(), fromJson(*it));
  return values;
}

QByteArray writeValues(const QVariantMap& values) {
  QJsonObject object;
  for (auto it = values.begin(); it != values.end(); ++it) object.insert(it.key(), toJson(*it));
  return QJsonDocument(object).toJson();
}

// One line on standard output, at once.
void report(const QString& line) {
  // Flushed because standard output is held in a buffer when it is a pipe or a file.
  std::fprintf(stdout, "%s\n", qPrintable(line));
  std::fflush(stdout);
}

void reportSaveFailure(const QString& path, const QString& reason) {
  report(QStringLiteral("Preferences not saved to %1 (%2); the previous file is kept")
             .arg(path, reason));
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

// What stands at the path: nothing, a file read (its bytes when they were asked for), or
// something that cannot be read and why.
struct UserDefaults::FileRead {
  enum class Outcome { missing, read, unreadable };
  Outcome outcome = Outcome::missing;
  QByteArray bytes;
  QString problem;

  // Opens what stands at `path` and, when `content` says so, reads it whole; a file that others
  // may read is then made this user's only. Plain system calls, for the reason of each failure.
  static FileRead of(const QString& path, bool content) {
    FileRead file;
    // Not blocking: a pipe at the path must not hold the program.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Only ENOENT counts as missing, which lets a save create the file. Any other failure, such as
    // a denied permission, makes it unreadable and blocks saving.
    if (fd < 0) {
      if (errno != ENOENT) file.fail(errnoText(errno));
      return file;
    }
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced in between. Opening a folder for reading succeeds, so folders are turned down
    // here.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
      file.fail(errnoText(errno));
    else if (S_ISDIR(info.st_mode))
      file.fail(errnoText(EISDIR));
    else if (!S_ISREG(info.st_mode))
      file.fail(QStringLiteral("not a regular file"));
    else
      file.outcome = Outcome::read;
    if (content && file.outcome == Outcome::read) {
      // The mask 077 picks the group and other bits: 0644 leaves 044, so the mode becomes 0600,
      // while 0400 leaves 0 and is not touched.
      if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) ::fchmod(fd, 0600);
      char buffer[16384];
      for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read may return less than the buffer holds, so only 0 means the end. An interrupted
        // read goes round again.
        if (got > 0) {
          file.bytes.append(buffer, got);
        } else if (got == 0) {
          break;
        } else if (errno != EINTR) {
          file.fail(errnoText(errno));
          break;
        }
      }
    }
    ::close(fd);
    return file;
  }

 private:
  // Drops bytes already read, so half a file is never parsed as if it were whole.
  void fail(const QString& why) {
    outcome = Outcome::unreadable;
    problem = why;
    bytes.clear();
  }
};

void UserDefaults::setStandardPath(const QString& path) { standardPathSetting() = path; }

UserDefaults& UserDefaults::standard() {
  // Allocated and never deleted, so it can still be used while other static objects are destroyed
  // at exit.
  static UserDefaults* defaults = [] {
    QString path = standardPathSetting();
    if (path.isEmpty()) {
      QString id = Bundle::main().bundleIdentifier();
      if (id.isEmpty()) id = QStringLiteral("trevlin");
      path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + id +
             QStringLiteral(".json");
    }
    FileManager::createDirectory(QFileInfo(path).absolutePath());
    return new UserDefaults(path);
  }();
  return *defaults;
}

UserDefaults::UserDefaults(const QString& path) : path_(path) {
  FileManager::removeLeftoverTemporaryFiles(path);
  takeIn(FileRead::of(path, true));
}

void UserDefaults::takeIn(const FileRead& file) const {
  const bool wasUnreadable = !unreadable_.isEmpty();
  if (file.outcome == FileRead::Outcome::unreadable) {
    // Reported only on the change from readable to unreadable; otherwise each use would repeat the
    // line.
    if (!wasUnreadable) {
      report(QStringLiteral("Preferences cannot be read from %1 (%2); the file is left as it is "
                            "and read again at each use")
                 .arg(path_, file.problem));
    }
    unreadable_ = file.problem;
    return;
  }
  unreadable_.clear();
  if (file.outcome == FileRead::Outcome::missing) return;
  if (const auto values = readValues(file.bytes)) {
    // The changes not yet saved stay on top of what the file holds.
    values_ = *values;
    // With a file of a=1, b=2 and unsaved changes a=5 and b removed, the result is a=5 alone.
    for (auto it = unsavedChanges_.cbegin(); it != unsavedChanges_.cend(); ++it) {
      if (*it)
        values_.insert(it.key(), **it);
      else
        values_.remove(it.key());
    }
    if (wasUnreadable) report(QStringLiteral("Preferences read again from %1").arg(path_));
    return;
  }
  // A damaged file is set aside, not overwritten, and the values in memory stand.
  const QString aside = path_ + QStringLiteral(".damaged");
  // QFile::rename does not replace an existing file, so an earlier set-aside copy has to go first.
  QFile::remove(aside);
  if (QFile::rename(path_, aside))
    QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
}

void UserDefaults::readAgainIfUnreadable() const {
  if (unreadable_.isEmpty()) return;
  takeIn(FileRead::of(path_, true));
  // Runs only after a successful reread, to write the changes that were waiting for it.
  if (unreadable_.isEmpty() && unsaved_) save();
}

QString UserDefaults::path() const { return path_; }

QVariant UserDefaults::object(const QString& key) const {
  const QMutexLocker locker(&mutex_);
  readAgainIfUnreadable();
  return values_.value(key);
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
  if (!value.isValid()) {
    // Called before the lock is taken, since removeObject() locks the same non-recursive mutex.
    removeObject(key);
    return;
  }
  const QMutexLocker locker(&mutex_);
  readAgainIfUnreadable();
  // An unchanged value is not written again (every change reaches the disk).
  const auto current = values_.constFind(key);
  // The types are compared too because QVariant finds 1 and 1.0 equal; without that check, a
  // change of type alone would be lost.
  if (current != values_.cend() && current->typeId() == value.typeId() && *current == value) return;
  change(key, value);
}

void UserDefaults::removeObject(const QString& key) {
  const QMutexLocker locker(&mutex_);
  readAgainIfUnreadable();
  // While the file cannot be read the key may be in it: its removal is kept for when it can.
  if (values_.contains(key) || !unreadable_.isEmpty()) change(key, std::nullopt);
}

void UserDefaults::change(const QString& key, const Change& value) {
  if (value)
    values_.insert(key, *value);
  else
    values_.remove(key);
  // Must come before save(), which may reload the map from the file and keeps only the changes
  // recorded here.
  unsavedChanges_.insert(key, value);
  save();
}

bool UserDefaults::boolForKey(const QString& key) const {
  const QVariant value = object(key);
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: return value.toDouble() != 0.0;
    case QMetaType::QString: {
      const QString text = value.toString().trimmed().toLower();
      // Text counts as true for "YES" or " 1 ", but not for "0" or "on".
      return text == u"true" || text == u"yes" || text.toLongLong() != 0;
    }
    default: return false;
  }
}

qint64 UserDefaults::integerForKey(const QString& key) const {
  const QVariant value = object(key);
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::QString: return value.toLongLong();
    default: return 0;
  }
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const {
  const QVariant value = object(key);
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

std::optional<QStringList> UserDefaults::stringArrayForKey(const QString& key) const {
  const QVariant value = object(key);
  // A list set in this run may still be a QStringList; one read from the file is a QVariantList.
  if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
    return std::nullopt;
  QStringList list;
  for (const QVariant& element : value.toList()) {
    if (element.typeId() != QMetaType::QString) return std::nullopt;
    list.append(element.toString());
  }
  return list;
}

void UserDefaults::removePersistentDomain() {
  const QMutexLocker locker(&mutex_);
  readAgainIfUnreadable();
  // The keys held here; those of a file that cannot be read are not known, and stay.
  for (auto it = values_.cbegin(); it != values_.cend(); ++it)
    unsavedChanges_.insert(it.key(), std::nullopt);
  // Cleared after the loop that records each key as removed, then saved once for the whole domain.
  values_.clear();
  save();
}

bool UserDefaults::synchronize() {
  const QMutexLocker locker(&mutex_);
  readAgainIfUnreadable();
  return !unsaved_ || save();
}

bool UserDefaults::save() const {
  // Set first, so every early return below leaves the save to be retried.
  unsaved_ = true;
  // Never written over: a file that stands at the path but cannot be read (now, or since start).
  const FileRead current = FileRead::of(path_, !unreadable_.isEmpty());
  // The content is read only if the file was unreadable before, as takeIn() then needs it for
  // merging. Otherwise a check is enough, and takeIn() is called only to record a failure.
  if (!unreadable_.isEmpty() || current.outcome == FileRead::Outcome::unreadable) takeIn(current);
  if (!unreadable_.isEmpty()) {
    reportSaveFailure(path_, QStringLiteral("it cannot be read: ") + unreadable_);
    return false;
  }
  const QString problem = FileManager::writePrivateFile(path_, writeValues(values_));
  if (!problem.isEmpty()) {
    reportSaveFailure(path_, problem);
    return false;
  }
  // The changes are forgotten only after the write has succeeded.
  unsaved_ = false;
  unsavedChanges_.clear();
  return true;
}

}  // namespace platform
