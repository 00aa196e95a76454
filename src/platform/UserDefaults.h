#pragma once

#include <QMap>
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
// next change or synchronize(). At start the files that saves cut short left beside the file
// are removed, and a file that others may read is made this user's only.
//
// A file that stands at the path but cannot be read (another user's, a mode without reading, a
// folder) is never written over: standard output names it and the reason, the values in
// memory serve meanwhile, and every later use reads the file again. Once it can be read, its
// values come back with the changes made meanwhile on top: a key set or removed meanwhile keeps
// its new state, every other key what the file holds. Removing the whole domain meanwhile
// removes the keys held in memory, never keys of the file that were never read.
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
  // A key's new value, or nothing for a removed key.
  using Change = std::optional<QVariant>;
  struct FileRead;

  explicit UserDefaults(const QString& path);
  // Sets or removes the key in memory, keeps the change until it is saved, and saves.
  void change(const QString& key, const Change& value);
  bool save() const;
  // While the file cannot be read: reads it again, and once it can be, takes it in and saves.
  void readAgainIfUnreadable() const;
  // Takes in what stands at the path: its values under the unsaved changes, or the reason it
  // cannot be read.
  void takeIn(const FileRead& file) const;

  const QString path_;
  mutable QMutex mutex_;
  // A read may take in a file that could not be read before: the state changes under reads too.
  mutable QVariantMap values_;
  mutable QMap<QString, Change> unsavedChanges_;
  mutable bool unsaved_ = false;
  // Why the file at the path cannot be read; empty when it can be or there is none.
  mutable QString unreadable_;
};

}  // namespace platform
