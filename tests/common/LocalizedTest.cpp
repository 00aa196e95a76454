#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "platform/Locale.h"
#include "platform/UserDefaults.h"
#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Truncate makes the bytes replace the table entirely, so keys of the copied table do not linger.
// The file closes on return, before a lookup reads it.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// One lookup: the stored and the system language decide which table is read, and frenchTable can
// replace the French one.
struct LocalizedCase {
  const char* name;
  QVariant storedLanguage;         // invalid: nothing stored
  std::optional<QString> system;   // the system's language code
  const char* frenchTable;         // nullptr: the copy's own French table
  const char* key;
  const char* expected;
};

// GoogleTest finds this overload by the argument's type and names the case in its messages instead
// of dumping its bytes.
void PrintTo(const LocalizedCase& c, std::ostream* os) { *os << c.name; }

class Localized : public ::testing::TestWithParam<LocalizedCase> {};

TEST_P(Localized, looksTheKeyUpInTheInterfaceLanguagesTable) {
  const LocalizedCase& c = GetParam();
  QVariantMap preferences;
  // An invalid QVariant must leave the preference out altogether; inserting it would test a stored
  // but unusable value instead.
  if (c.storedLanguage.isValid()) preferences.insert(PreferenceKey::currentLanguage, c.storedLanguage);
  AppHarness app(preferences, c.system);
  const QString resources = app.useResourceCopy();
  if (c.frenchTable) writeFile(resources + "/fr.strings", c.frenchTable);
  EXPECT_EQ(localized(QString::fromUtf8(c.key)), QString::fromUtf8(c.expected));
}

// A readable table without the key gives back the key, even when it holds nothing but a comment. A
// table that is damaged or absent, or a value that is not text, gives the empty text. A stored
// number is no language, so 42 with a French system leads to Réglages.
INSTANTIATE_TEST_SUITE_P(
    Cases, Localized,
    ::testing::Values(
        LocalizedCase{"frenchHit", "fr", "en", nullptr, "Settings", "Réglages"},
        LocalizedCase{"englishHit", "en", "fr", nullptr, "French", "French"},
        LocalizedCase{"missKeepsTheKey", "fr", "en", nullptr, "No such key", "No such key"},
        LocalizedCase{"emptyValueIsKept", "fr", "en", "\"Settings\" = \"\";", "Settings", ""},
        LocalizedCase{"emptyTableGivesTheKey", "fr", "en", "/* nothing */", "Settings", "Settings"},
        LocalizedCase{"escapesInTheTable", "fr", "en",
                      "// comment\n\"Say \\\"hi\\\"\" = \"Dis \\\"salut\\\"\\n\";", "Say \"hi\"",
                      "Dis \"salut\"\n"},
        LocalizedCase{"damagedTableIsBlank", "fr", "en", "\"Settings\" = ", "Settings", ""},
        LocalizedCase{"nonTextValueIsBlank", "fr", "en", "\"Settings\" = { \"a\" = \"b\"; };",
                      "Settings", ""},
        LocalizedCase{"languageWithoutTable", "de", "en", nullptr, "Settings", ""},
        LocalizedCase{"nothingStoredFollowsTheSystem", QVariant(), "fr", nullptr, "Settings",
                      "Réglages"},
        LocalizedCase{"storedNumberCountsAsAbsent", 42, "fr", nullptr, "Settings", "Réglages"},
        LocalizedCase{"systemWithoutTable", QVariant(), "de", nullptr, "Settings", ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LocalizedTables, aMissingTableGivesTheEmptyText) {
  AppHarness app({{PreferenceKey::currentLanguage, "fr"}});
  const QString resources = app.useResourceCopy();
  ASSERT_TRUE(QFile::remove(resources + "/fr.strings"));
  EXPECT_EQ(localized("Settings"), "");
}

// Each table is read once and kept: a change of the interface language, either way, still
// gives that language's text, and so does a table of a new resource folder.
TEST(LocalizedTables, followTheInterfaceLanguageEachWayAndANewResourceFolder) {
  AppHarness app({{PreferenceKey::currentLanguage, "fr"}}, "en");
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(localized("Settings"), "Réglages");
  defaults.setObject(PreferenceKey::currentLanguage, "en");
  EXPECT_EQ(localized("Settings"), "Settings");
  defaults.setObject(PreferenceKey::currentLanguage, "fr");
  EXPECT_EQ(localized("Settings"), "Réglages");
  defaults.setObject(PreferenceKey::currentLanguage, "de");
  EXPECT_EQ(localized("Settings"), "");

  const QString resources = app.useResourceCopy();
  writeFile(resources + "/fr.strings", "\"Settings\" = \"Paramètres\";");
  defaults.setObject(PreferenceKey::currentLanguage, "fr");
  EXPECT_EQ(localized("Settings"), "Paramètres");
}

TEST(LocalizedTables, everyKeyOfOneTableIsInTheOther) {
  AppHarness app;
  auto keys = [](const QString& language) {
    QFile file(":/Resources/" + language + ".strings");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList found;
    for (const QByteArray& line : file.readAll().split('\n')) {
      // Cuts each entry before the closing quote of its key, so "Settings" = "Réglages"; becomes
      // "Settings with its opening quote. The lists are compared in order, so both tables must
      // also list their keys in the same sequence.
      if (line.startsWith('"')) found.append(QString::fromUtf8(line.left(line.indexOf("\" ="))));
    }
    return found;
  };
  EXPECT_EQ(keys("en"), keys("fr"));
  EXPECT_FALSE(keys("en").isEmpty());
}

TEST(MessageTexts, followTheSystemLanguageNotTheInterfaceLanguage) {
  AppHarness app({{PreferenceKey::currentLanguage, "fr"}}, "en");
  EXPECT_EQ(ooopsText(), "Ooops");
  EXPECT_EQ(localized("Settings"), "Réglages");
  // Looked up once: a later change of the system's language does not reach them.
  platform::Locale::setSystemLanguageForTesting("fr");
  EXPECT_EQ(ooopsText(), "Ooops");
  // This text is first asked for after the switch, so it comes out in French while ooopsText()
  // keeps its English result. Calling it earlier in the test would fix it in English.
  EXPECT_EQ(requiresAdminPrivilegesText(), "Nécessite les droits d’administrateur");
}

TEST(MessageTexts, aKeyMissingFromTheTableIsShownAsItself) {
  AppHarness app({}, "fr");
  const QString resources = app.useResourceCopy();
  // Message texts read this table inside fr.lproj, not the fr.strings that localized() uses. With
  // a single entry left in it, the other texts have to fall back to their keys.
  writeFile(resources + "/fr.lproj/Localizable.strings", "\"Ooops\" = \"Oups\";");
  EXPECT_EQ(ooopsText(), "Oups");
  EXPECT_EQ(networkNotReachableText(), "Network Not Reachable");
  EXPECT_EQ(loremIpsumText().size(), 648);
  EXPECT_TRUE(loremIpsumText().startsWith("Lorem ipsum dolor sit amet, consectetur adipiscing elit."));
  EXPECT_TRUE(loremIpsumText().endsWith("Libero dui id et massa eleifend faucibus eu amet nibh."));
}

}  // namespace
