#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// The application bundle: its Info dictionary and its resources. Resources live in one folder
// (by default the compiled-in ":/Resources"), with localised ones in "<language>.lproj"
// sub-folders.
class Bundle {
 public:
  static Bundle& main();

  // Points the main bundle at another resources folder (tests, damaged-file checks).
  void setResourcePath(const QString& path);
  QString resourcePath() const { return resourcePath_; }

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

 private:
  Bundle();
  QString resourcePath_;
};

// Where a part that is built with the program (a module, a helper) may be: next to the
// running program first (as installed), then where the build made it.
QStringList partCandidates(const QString& fileName, const QString& builtPath);

}  // namespace platform
