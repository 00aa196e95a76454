#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

namespace platform {

// The application's preferences: one persistent domain, kept as a JSON file so that every
// value keeps its type (Bool, whole number, real, text, list). A damaged file reads as empty.
class UserDefaults {
 public:
  static UserDefaults& standard();

  // Where the standard defaults live; by default "<config dir>/<bundle identifier>.json".
  // Call before the first use of standard() (tests point it into a temporary folder).
  static void setStandardPath(const QString& path);
  QString path() const;

  QVariant object(const QString& key) const;
  void setObject(const QString& key, const QVariant& value);
  void removeObject(const QString& key);

  bool boolForKey(const QString& key) const;
  void setBool(const QString& key, bool value) { setObject(key, value); }
  qint64 integerForKey(const QString& key) const;
  void setInteger(const QString& key, qint64 value) { setObject(key, value); }
  // The text stored under the key; nothing when absent or stored as another type.
  std::optional<QString> stringForKey(const QString& key) const;
  // The list stored under the key when every element is a text; nothing otherwise.
  std::optional<QStringList> stringArrayForKey(const QString& key) const;

  // Removes every key of the domain.
  void removePersistentDomain();
  // Writes pending changes to disk now.
  bool synchronize();

 private:
  explicit UserDefaults(const QString& path);
  std::unique_ptr<QSettings> settings_;
};

}  // namespace platform
