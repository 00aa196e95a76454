#include "platform/Bundle.h"

#include "platform/FileManager.h"
#include "platform/Locale.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

Bundle::Bundle() : resourcePath_(QStringLiteral(":/Resources")) {}

Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

void Bundle::setResourcePath(const QString& path) {
  const QMutexLocker locker(&mutex_);
  resourcePath_ = path;
  infoDictionary_.reset();
  localizations_.reset();
  stringsTables_.clear();
}

QString Bundle::resourcePath() const {
  const QMutexLocker locker(&mutex_);
  return resourcePath_;
}

QVariantMap Bundle::infoDictionary() const {
  const QMutexLocker locker(&mutex_);
  if (!infoDictionary_) {
    QFile file(resourcePath_ + QStringLiteral("/Info.plist"));
    const auto value = file.open(QIODevice::ReadOnly) ? PropertyList::read(file.readAll())
                                                      : std::nullopt;
    infoDictionary_ = value ? value->toMap() : QVariantMap{};
  }
  return *infoDictionary_;
}

QVariant Bundle::objectForInfoDictionaryKey(const QString& key) const {
  return infoDictionary().value(key);
}

QString Bundle::bundleIdentifier() const {
  return objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString();
}

QString Bundle::pathForResource(const QString& name, const QString& type,
                                const QString& subdirectory) const {
  const QString file = type.isEmpty() ? name : name + u'.' + type;
  const QString resources = resourcePath();
  QStringList folders{resources};
  folders.append(resources + u'/' + preferredLocalization() + QStringLiteral(".lproj"));
  for (QString folder : folders) {
    if (!subdirectory.isEmpty()) folder += u'/' + subdirectory;
    if (name.isEmpty()) {
      // A nameless request: the first resource of that type, if any.
      const auto found =
          FileManager::entriesEndingWith(folder, u'.' + type, QDir::Files, QDir::Name);
      if (!found.isEmpty()) return folder + u'/' + found.first();
      continue;
    }
    const QString path = folder + u'/' + file;
    if (QFileInfo(path).isFile()) return path;
  }
  return {};
}

QStringList Bundle::localizations() const {
  const QMutexLocker locker(&mutex_);
  if (!localizations_) {
    QStringList found;
    for (const QString& entry : FileManager::entriesEndingWith(
             resourcePath_, QStringLiteral(".lproj"), QDir::Dirs, QDir::Name))
      found.append(entry.chopped(6));
    localizations_ = found;
  }
  return *localizations_;
}

QString Bundle::preferredLocalization() const {
  const QStringList available = localizations();
  for (const QString& language : Locale::preferredLanguages()) {
    // The match is exact: "fr-CA" selects "fr.lproj" only if the list also holds "fr".
    if (available.contains(language)) return language;
  }
  if (available.contains(u"en")) return QStringLiteral("en");
  // With no localisations at all the answer is still "en", so the folder named by the result may
  // not exist.
  return available.isEmpty() ? QStringLiteral("en") : available.first();
}

QString Bundle::localizedString(const QString& key, const QString& value,
                                const QString& table) const {
  const QString fallback = value.isEmpty() ? key : value;
  const auto strings = stringsTable(resourcePath() + u'/' + preferredLocalization() +
                                    QStringLiteral(".lproj/") + table + QStringLiteral(".strings"));
  if (!strings) return fallback;
  return strings->value(key, fallback);
}

std::optional<QMap<QString, QString>> Bundle::stringsTable(const QString& path) const {
  const QMutexLocker locker(&mutex_);
  auto kept = stringsTables_.constFind(path);
  if (kept == stringsTables_.cend()) {
    QFile file(path);
    kept = stringsTables_.insert(path, file.open(QIODevice::ReadOnly)
                                           ? PropertyList::readStringsTable(file.readAll())
                                           : std::nullopt);
  }
  return *kept;
}

QStringList partCandidates(const QString& fileName, const QString& builtPath) {
  QStringList candidates;
  // applicationDirPath() needs the application object; before that exists only the build's path is
  // offered.
  if (QCoreApplication::instance())
    candidates << QCoreApplication::applicationDirPath() + u'/' + fileName;
  candidates << builtPath;
  return candidates;
}

}  // namespace platform
