#include "platform/Locale.h"

#include <QLocale>

namespace platform::Locale {

namespace {
struct Override {
  bool active = false;
  std::optional<QString> code;
};
Override& override() {
  static Override value;
  return value;
}

QString codeOf(const QLocale& locale) {
  if (locale.language() == QLocale::C) return QStringLiteral("en");
  return locale.name().section(u'_', 0, 0);
}
}  // namespace

std::optional<QString> currentLanguageCode() {
  if (override().active) return override().code;
  const QString code = codeOf(QLocale::system());
  if (code.isEmpty()) return std::nullopt;
  return code;
}

QStringList preferredLanguages() {
  if (override().active) return override().code ? QStringList{*override().code} : QStringList{};
  QStringList codes;
  for (const QString& name : QLocale::system().uiLanguages()) {
    const QString code = name.section(u'-', 0, 0).section(u'_', 0, 0);
    if (code == u"C" || code == u"POSIX") {
      if (!codes.contains(u"en")) codes.append(QStringLiteral("en"));
    } else if (!code.isEmpty() && !codes.contains(code)) {
      codes.append(code);
    }
  }
  if (codes.isEmpty()) codes.append(QStringLiteral("en"));
  return codes;
}

void setSystemLanguageForTesting(std::optional<QString> languageCode) {
  override() = {true, std::move(languageCode)};
}

}  // namespace platform::Locale
