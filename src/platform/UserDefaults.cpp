#include "platform/UserDefaults.h"

#include "platform/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace platform {

namespace {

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

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(device.readAll(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), fromJson(*it));
  return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
  QJsonObject object;
  for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), toJson(*it));
  return device.write(QJsonDocument(object).toJson()) >= 0;
}

QSettings::Format jsonFormat() {
  static const QSettings::Format format =
      QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
  return format;
}

}  // namespace

void UserDefaults::setStandardPath(const QString& path) { standardPathSetting() = path; }

UserDefaults& UserDefaults::standard() {
  static UserDefaults* defaults = [] {
    QString path = standardPathSetting();
    if (path.isEmpty()) {
      QString id = Bundle::main().bundleIdentifier();
      if (id.isEmpty()) id = QStringLiteral("trevlin");
      path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + id +
             QStringLiteral(".json");
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return new UserDefaults(path);
  }();
  return *defaults;
}

UserDefaults::UserDefaults(const QString& path)
    : settings_(std::make_unique<QSettings>(path, jsonFormat())) {
  if (settings_->status() == QSettings::FormatError) {
    // A damaged file is set aside, not overwritten, and the domain starts empty.
    settings_.reset();
    QFile::remove(path + QStringLiteral(".damaged"));
    QFile::rename(path, path + QStringLiteral(".damaged"));
    settings_ = std::make_unique<QSettings>(path, jsonFormat());
  }
  settings_->setFallbacksEnabled(false);
}

QString UserDefaults::path() const { return settings_->fileName(); }

QVariant UserDefaults::object(const QString& key) const { return settings_->value(key); }

void UserDefaults::setObject(const QString& key, const QVariant& value) {
  if (!value.isValid()) {
    removeObject(key);
    return;
  }
  // An unchanged value is not written again (every write reaches the disk).
  const QVariant current = settings_->value(key);
  if (current.isValid() && current.typeId() == value.typeId() && current == value) return;
  settings_->setValue(key, value);
}

void UserDefaults::removeObject(const QString& key) { settings_->remove(key); }

bool UserDefaults::boolForKey(const QString& key) const {
  const QVariant value = object(key);
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double: return value.toDouble() != 0.0;
    case QMetaType::QString: {
      const QString text = value.toString().trimmed().toLower();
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
  if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
    return std::nullopt;
  QStringList list;
  for (const QVariant& element : value.toList()) {
    if (element.typeId() != QMetaType::QString) return std::nullopt;
    list.append(element.toString());
  }
  return list;
}

void UserDefaults::removePersistentDomain() { settings_->clear(); }

bool UserDefaults::synchronize() {
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace platform
