#include "platform/Locale.h"

#include <QLocale>

#include <algorithm>

namespace platform::Locale {

namespace {
struct Override {
  bool active = false;
  std::optional<QString> code;
  QStringList uiLanguages;
};
Override& override() {
  static Override value;
  return value;
}

QString codeOf(const QLocale& locale) {
  if (locale.language() == QLocale::C) return QStringLiteral("en");
  return locale.name().section(u'_', 0, 0);
}

QString languageOf(const QString& tag) { return tag.section(u'-', 0, 0).section(u'_', 0, 0); }

// The system's list as Qt reports it: each chosen language is followed by the forms Qt derives
// from it ("fr-FR", "fr-Latn-FR", "fr").
QStringList systemUILanguages() {
  if (override().active) return override().uiLanguages;
  return QLocale::system().uiLanguages();
}
}  // namespace

std::optional<QString> currentLanguageCode() {
  if (override().active) return override().code;
  const QString code = codeOf(QLocale::system());
  if (code.isEmpty()) return std::nullopt;
  return code;
}

QStringList preferredLanguageTags() {
  QStringList tags;
  for (QString tag : systemUILanguages()) {
    tag.replace(u'_', u'-');
    if (tag == u"C" || tag == u"POSIX") tag = QStringLiteral("en");
    if (tag.isEmpty() || tags.contains(tag)) continue;
    // Leave out the forms derived from an earlier entry: one with a script ("fr-Latn-FR") and
    // one that only shortens an earlier tag ("fr" after "fr-FR").
    const QStringList parts = tag.split(u'-');
    if (parts.size() > 1 && parts[1].size() == 4) continue;
    const bool shortens = std::any_of(tags.cbegin(), tags.cend(), [&](const QString& earlier) {
      return earlier.startsWith(tag + u'-');
    });
    if (!shortens) tags.append(tag);
  }
  if (tags.isEmpty() && !override().active) tags.append(QStringLiteral("en"));
  return tags;
}

QStringList preferredLanguages() {
  QStringList codes;
  for (const QString& tag : preferredLanguageTags()) {
    const QString code = languageOf(tag);
    if (!codes.contains(code)) codes.append(code);
  }
  return codes;
}

void setSystemLanguageForTesting(std::optional<QString> languageCode) {
  override() = {true, languageCode, languageCode ? QStringList{*languageCode} : QStringList{}};
}

void setSystemLanguagesForTesting(const QStringList& uiLanguages) {
  override() = {true,
                uiLanguages.isEmpty() ? std::nullopt
                                      : std::optional<QString>(languageOf(uiLanguages.first())),
                uiLanguages};
}

}  // namespace platform::Locale
