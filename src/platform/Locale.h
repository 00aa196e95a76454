#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform::Locale {

// The language code of the system's current locale ("en", "fr", "de"...). The C and POSIX
// locales count as English.
std::optional<QString> currentLanguageCode();

// The user's preferred languages, most preferred first, as language tags with their region
// ("fr-FR", "en-US").
QStringList preferredLanguageTags();

// The same as language codes ("fr", "en").
QStringList preferredLanguages();

// Tests pin the system's language; nothing restores the real one.
void setSystemLanguageForTesting(std::optional<QString> languageCode);
// The system's languages as Qt lists them ("fr-FR", "fr-Latn-FR", "fr", "en-US"...).
void setSystemLanguagesForTesting(const QStringList& uiLanguages);

}  // namespace platform::Locale
