/*
 * Holds the preference values in a map and mirrors them to one JSON file. The constructor reads
 * the file once; after that, lookups are answered from the map, and a change rewrites the whole
 * file through save(). The mutex guards the map and the unsaved flag, and save() relies on its
 * caller holding it. The typed getters convert a copy taken through object(), so they need no lock
 * of their own.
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
#include <cstdio>

namespace platform {

namespace {

// A function-local static is built on first use, so the path can be set at any point of program
// start, whatever the order of static initialisation.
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
      // JSON has a single number type, so a number that survives the trip through qint64 counts as
      // whole: 3.0 comes back as the integer 3, while 2.5 stays a double.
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
    // JSON null becomes an invalid QVariant, which callers of object() cannot tell from an absent
    // key.
    default: return {};
  }
}

QJsonValue toJson(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    // Integers of every width listed here are read back as qint64, so a value set as int has
    // another type after a restart.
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
    // Other types are kept as their text and come back as strings after a reload; a type without a
    // text form becomes an empty string.
    default: return value.toString();
  }
}

// The file's values; nothing when it cannot be read as a JSON object.
std::optional<QVariantMap> readValues(const QByteArray& bytes) {
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(bytes, &error);
  // A top-level array parses without error but has no keys, so it is refused like broken text. An
  // empty file is a parse error too.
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

void reportSaveFailure(const QString& path, const QString& reason) {
  std::fprintf(stdout, "Preferences not saved to %s (%s); the previous file is kept\n",
               qPrintable(path), qPrintable(reason));
  // Flushed at once, since output to a pipe or file is buffered and the message could otherwise
  // show up much later.
  std::fflush(stdout);
}

}  // namespace

void UserDefaults::setStandardPath(const QString& path) { standardPathSetting() = path; }

UserDefaults& UserDefaults::standard() {
  // The lambda runs once, even when several threads arrive together. The object is never deleted,
  // so it stays usable while other statics are destroyed at exit.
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
  QFile file(path);
  // A file that is absent or cannot be opened leaves the domain empty and is not treated as
  // damaged.
  if (!file.open(QIODevice::ReadOnly)) return;
  const auto values = readValues(file.readAll());
  file.close();
  if (values) {
    values_ = *values;
    return;
  }
  // A damaged file is set aside, not overwritten, and the domain starts empty.
  const QString aside = path + QStringLiteral(".damaged");
  // QFile::rename does not replace an existing file, so an earlier copy has to go first; just the
  // latest damaged file is kept.
  QFile::remove(aside);
  // The copy still holds the user's preferences, so it is limited to the owner as well.
  if (QFile::rename(path, aside))
    QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
}

QString UserDefaults::path() const { return path_; }

QVariant UserDefaults::object(const QString& key) const {
  const QMutexLocker locker(&mutex_);
  return values_.value(key);
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
  // An invalid value means removal. This is settled before the lock is taken, because
  // removeObject() locks the same non-recursive mutex and would deadlock.
  if (!value.isValid()) {
    removeObject(key);
    return;
  }
  const QMutexLocker locker(&mutex_);
  // An unchanged value is not written again (every change reaches the disk).
  const auto current = values_.constFind(key);
  // The type is compared as well because QVariant finds equal numbers of different types equal: an
  // int 1 set over a stored qint64 1 is still written.
  if (current != values_.cend() && current->typeId() == value.typeId() && *current == value) return;
  values_.insert(key, value);
  save();
}

void UserDefaults::removeObject(const QString& key) {
  const QMutexLocker locker(&mutex_);
  if (values_.remove(key) > 0) save();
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
      // Text that is no whole number converts to 0, so "YES", " true " and "1" give true, while
      // "no", "0" and "on" give false.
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
    // Text is parsed as a decimal number: "12" gives 12 and "abc" gives 0, the same answer as for
    // an absent key.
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
  // Both list types occur: a QStringList set in this run stays one in the map, while a list read
  // from the file is a QVariantList.
  if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
    return std::nullopt;
  QStringList list;
  for (const QVariant& element : value.toList()) {
    // One element of another type rejects the whole list, so ["a", 1] gives nothing; an empty list
    // gives an empty result, not nothing.
    if (element.typeId() != QMetaType::QString) return std::nullopt;
    list.append(element.toString());
  }
  return list;
}

void UserDefaults::removePersistentDomain() {
  const QMutexLocker locker(&mutex_);
  values_.clear();
  // The file is rewritten as an empty object rather than deleted.
  save();
}

bool UserDefaults::synchronize() {
  const QMutexLocker locker(&mutex_);
  return !unsaved_ || save();
}

bool UserDefaults::save() {
  // Raised before the write so that a failure leaves it set for synchronize(). As the whole map is
  // written each time, one later success also covers earlier failed saves.
  unsaved_ = true;
  const QString problem = FileManager::writePrivateFile(path_, writeValues(values_));
  if (!problem.isEmpty()) {
    reportSaveFailure(path_, problem);
    return false;
  }
  unsaved_ = false;
  return true;
}

}  // namespace platform
