/*
 * Turns a key into interface text by choosing a language, finding its strings table in the main
 * bundle and looking the key up there.
 */
#include "common/Localization.h"

#include "common/PreferenceKeys.h"
#include "platform/Bundle.h"
#include "platform/Locale.h"
#include "platform/UserDefaults.h"

QString interfaceLanguage() {
  if (auto stored = platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage))
    return *stored;
  return platform::Locale::currentLanguageCode().value_or(QString());
}

QString localized(const QString& key) {
  // Resolved on each call, so a newly stored language applies from the next lookup.
  const QString path =
      platform::Bundle::main().pathForResource(interfaceLanguage(), QStringLiteral("strings"));
  if (path.isEmpty()) return {};
  const auto table = platform::Bundle::main().stringsTable(path);
  if (!table) return {};
  if (table->isEmpty()) return key;
  return table->value(key, key);
}
