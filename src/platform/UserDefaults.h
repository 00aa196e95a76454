#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace platform {

// The application's preferences: one persistent domain, kept as a JSON file so that every
// value keeps its type (Bool, whole number, real, text, list). A damaged file is set aside and
// reads as empty. Every change is saved at once, readable by this user only; a save that fails
// (a full disk) keeps the previous file, says so on standard output and is tried again with the
// next change or synchronize().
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
  // Writes changes that a failed save left unsaved; true when the file holds every value.
  bool synchronize();

 private:
  explicit UserDefaults(const QString& path);
  bool save();

  const QString path_;
  mutable QMutex mutex_;
  QVariantMap values_;
  bool unsaved_ = false;
};

}  // namespace platform
