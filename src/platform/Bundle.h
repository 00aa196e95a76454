#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace platform {

// The application bundle: its Info dictionary and its resources. Resources live in one folder
// (by default the compiled-in ":/Resources"), with localised ones in "<language>.lproj"
// sub-folders. What it reads of its folder (the Info dictionary, the list of localisations, each
// strings table) it reads once and keeps until it is pointed at another folder: a bundle's
// resources do not change while the program runs.
class Bundle {
 public:
  static Bundle& main();

  // Points the main bundle at another resources folder (tests, damaged-file checks); what was
  // kept of the last folder is dropped.
  void setResourcePath(const QString& path);
  QString resourcePath() const;

  QVariantMap infoDictionary() const;
  QVariant objectForInfoDictionaryKey(const QString& key) const;
  QString bundleIdentifier() const;

  // The path of the resource "name.type" (type may be empty), looked up in the folder itself,
  // then in the preferred localisation's folder; empty when there is none.
  QString pathForResource(const QString& name, const QString& type,
                          const QString& subdirectory = {}) const;

  // The localisations the bundle has ("en", "fr"), from its ".lproj" folders.
  QStringList localizations() const;
  // The localisation chosen for the user's preferred languages ("en" when none matches).
  QString preferredLocalization() const;

  // The standard localisation: `key` looked up in the strings table `table` of the preferred
  // localisation; `value` (or the key when value is empty) when the table or key is missing.
  QString localizedString(const QString& key, const QString& value = {},
                          const QString& table = QStringLiteral("Localizable")) const;

  // The strings table in the file at `path` (a resource of this bundle); nothing when the file
  // cannot be read or is not a strings table.
  std::optional<QMap<QString, QString>> stringsTable(const QString& path) const;

 private:
  Bundle();

  mutable QMutex mutex_;
  QString resourcePath_;
  // What was read of the folder at resourcePath_.
  mutable std::optional<QVariantMap> infoDictionary_;
  mutable std::optional<QStringList> localizations_;
  mutable QMap<QString, std::optional<QMap<QString, QString>>> stringsTables_;
};

// Where a part that is built with the program (a module, a helper) may be: next to the
// running program first (as installed), then where the build made it.
QStringList partCandidates(const QString& fileName, const QString& builtPath);

}  // namespace platform
