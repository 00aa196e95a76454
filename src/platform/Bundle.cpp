/*
 * Reads the application's Info.plist, finds resource files and looks up localised strings, all
 * beneath one folder path held by the single Bundle. Resource and string lookups share
 * preferredLocalization(), which matches the user's languages against the .lproj folders present.
 * The class keeps nothing it reads: each lookup opens its file again, so a new folder given to
 * setResourcePath() takes effect with the next call.
 */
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

void Bundle::setResourcePath(const QString& path) { resourcePath_ = path; }

QVariantMap Bundle::infoDictionary() const {
  QFile file(resourcePath_ + QStringLiteral("/Info.plist"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A file that does not parse gives the same empty map as a missing one, so callers cannot tell
  // the two apart.
  const auto value = PropertyList::read(file.readAll());
  return value ? value->toMap() : QVariantMap{};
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
  QStringList folders{resourcePath_};
  // The unlocalised folder stays first in the list, so a file there hides a localised one of the
  // same name.
  folders.append(resourcePath_ + u'/' + preferredLocalization() + QStringLiteral(".lproj"));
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
  QStringList result;
  for (const QString& entry : FileManager::entriesEndingWith(resourcePath_, QStringLiteral(".lproj"),
                                                             QDir::Dirs, QDir::Name))
    result.append(entry.chopped(6));
  return result;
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
  QFile file(resourcePath_ + u'/' + preferredLocalization() + QStringLiteral(".lproj/") + table +
             QStringLiteral(".strings"));
  if (!file.open(QIODevice::ReadOnly)) return fallback;
  const auto strings = PropertyList::readStringsTable(file.readAll());
  if (!strings) return fallback;
  return strings->value(key, fallback);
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
