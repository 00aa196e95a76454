/*
 * Drives the settings screen inside the launched application and checks its texts, FAQ page,
 * stored language, boxes and account sheet. The main fixture signs in through preset preferences,
 * lets the start routing finish and puts a new screen in the main window, so its tests begin with
 * one finished page load. A language choice runs from the menu's signal to a posted notification;
 * an open account sheet changes at once and the screen's labels a little later, so tests poll for
 * texts and count loads. A second fixture starts the application in a given system language to
 * measure its labels.
 */
#include "PageTesting.h"
#include "account/EditAccountWindowController.h"
#include "common/PreferenceKeys.h"
#include "pages/SettingsViewController.h"
#include "platform/Locale.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/AppHarness.h"
#include "support/CapitalAccents.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// Compared with both the screen's own URL field and the address the web view reports, so the
// scheme and the path must match exactly.
const QUrl englishFAQ("qrc:/Resources/tl_faq_en.html");
const QUrl frenchFAQ("qrc:/Resources/tl_faq_fr.html");

// The settings screen in the main window of the launched application, signed in.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    app.launch();
    window = app.mainWindow();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use window and
    // settings without checking them again.
    ASSERT_NE(window, nullptr);
    // After the start routing has shown the home screen, which would replace it.
    ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
    settings = std::make_shared<SettingsViewController>();
    window->setContentViewController(settings);
    // This is load number one. The counts passed to waitForLoads in the tests are totals that
    // include it, so a first language change waits for 2.
    ASSERT_TRUE(waitForLoads(settings->webView));
    // The labels are filled in after the view appears; until then their text is empty.
    ASSERT_TRUE(waitUntil([&] { return !settings->lblSetting->text().isEmpty(); }));
  }
  // Emits the signal a user's pick would send. Qt does not emit activated for a change of index
  // made in code, and emitting it does not move the index, so an index that differs afterwards was
  // set by the screen itself.
  void choose(int item) { emit settings->popUpLanguage->activated(item); }
  QStringList menuItems() {
    QStringList items;
    for (int i = 0; i < settings->popUpLanguage->count(); ++i)
      items << settings->popUpLanguage->itemText(i);
    return items;
  }
  // Asks the loaded document for its language, which shows that the page itself changed and not
  // only the URL the screen remembers.
  QString pageLanguage() {
    return evaluate(settings->webView, "document.documentElement.lang").toString();
  }
  // Reads the preferences file afresh instead of asking UserDefaults, so a value counts only once
  // it has been written out. The result is an invalid variant when the file cannot be opened or
  // the key is absent.
  QVariant storedOnDisk(const QString& key) {
    QFile file(platform::UserDefaults::standard().path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(key).toVariant();
  }

  // Built before SetUp runs, with the preferences that make the launch find a signed-in user. As
  // the first member it is destroyed last, after the fixture has dropped its reference to the
  // screen.
  AppHarness app{{{PreferenceKey::isLogin, true},
                  {PreferenceKey::userEmail, QStringLiteral("zoe@example.com")}}};
  platform::Window* window = nullptr;
  std::shared_ptr<SettingsViewController> settings;
};

// The preferences hold no language here, so the page and the texts come from the system's
// language, English, while the menu falls on its second item.
TEST_F(Settings, showsTheAccountBoxTheEmailAndTheEnglishPageOnAnEnglishSystem) {
  EXPECT_TRUE(settings->emailBox->isVisible());
  EXPECT_FALSE(settings->aboutUsBox->isVisible());
  EXPECT_EQ(settings->segmentedControl->currentIndex(), 0);
  EXPECT_EQ(settings->emailTF->text(), QStringLiteral("zoe@example.com"));
  EXPECT_EQ(settings->lblSetting->text(), QStringLiteral("Settings"));
  EXPECT_EQ(settings->segmentedControl->tabText(0), QStringLiteral("Account"));
  EXPECT_EQ(settings->segmentedControl->tabText(1), QStringLiteral("About Us"));
  EXPECT_EQ(settings->lblAboutTrevlin->text(), QStringLiteral("About TREVLIN"));
  EXPECT_EQ(menuItems(), (QStringList{"English", "French"}));
  // No language chosen yet: the menu shows French.
  EXPECT_EQ(settings->popUpLanguage->currentIndex(), 1);
  EXPECT_EQ(settings->webURL, englishFAQ);
  EXPECT_EQ(settings->webView->url(), englishFAQ);
  EXPECT_EQ(pageLanguage(), QStringLiteral("en"));
}

// Follows one choice through its effects in the order they appear: the printed line, the
// notification, the file, the sheet, then the labels and the page. It then goes back to English
// and repeats that choice.
TEST_F(Settings, choosingFrenchPostsItAndEveryObservingScreenShowsFrench) {
  // The account editing sheet, open with its English texts.
  QTest::mouseClick(settings->btnEdit, Qt::LeftButton);
  EditAccountWindowController& sheet = *settings->editAccountSheet;
  ASSERT_EQ(window->attachedSheet(), sheet.window());
  EXPECT_EQ(sheet.btnCancel->text(), QStringLiteral("Cancel"));

  // The observer receives the notification beside the screen and the sheet, and keeps each posted
  // object so that its type can be checked as well as its value.
  QObject observer;
  QVariantList posted;
  platform::NotificationCenter::defaultCenter().addObserver(
      &observer, NotificationName::updateChooseLanguage,
      [&](const platform::Notification& n) { posted << n.object; });
  ::testing::internal::CaptureStdout();
  // Standard output is captured around this call alone, and the comparison below is exact:
  // anything else printed while the choice is handled would fail the test.
  choose(1);
  const std::string out = ::testing::internal::GetCapturedStdout();

  EXPECT_EQ(out, "French Selected\n");
  // Checked without waiting, because the notification is delivered before choose returns.
  ASSERT_EQ(posted.size(), 1);
  EXPECT_EQ(posted[0].typeId(), QMetaType::QString);
  EXPECT_EQ(posted[0].toString(), QStringLiteral("fr"));
  EXPECT_EQ(storedOnDisk(PreferenceKey::currentLanguage).toString(), QStringLiteral("fr"));
  EXPECT_EQ(settings->popUpLanguage->currentIndex(), 1);
  // The sheet follows at once; the screen's own texts on the next turn of the main queue.
  EXPECT_EQ(sheet.btnCancel->text(), QStringLiteral("Annuler"));
  ASSERT_TRUE(
      waitUntil([&] { return settings->lblSetting->text() == QStringLiteral("Réglages"); }));
  EXPECT_EQ(settings->segmentedControl->tabText(0), QStringLiteral("Compte"));
  EXPECT_EQ(settings->segmentedControl->tabText(1), QStringLiteral("À propos"));
  EXPECT_EQ(settings->lblEmail->text(), QStringLiteral("E-mail"));
  EXPECT_EQ(settings->btnEdit->text(), QStringLiteral("Modifier"));
  EXPECT_EQ(settings->lblChangeLanguage->text(), QStringLiteral("Changer de langue"));
  EXPECT_EQ(menuItems(), (QStringList{"Anglais", "Français"}));
  EXPECT_EQ(settings->popUpLanguage->currentIndex(), 1);
  // The about label keeps the system's language.
  EXPECT_EQ(settings->lblAboutTrevlin->text(), QStringLiteral("About TREVLIN"));
  // The FAQ page follows.
  EXPECT_EQ(settings->webURL, frenchFAQ);
  // Loads add up over the test: 1 from SetUp, 2 for French here, 3 for the return to English and 4
  // for English chosen again.
  ASSERT_TRUE(waitForLoads(settings->webView, 2));
  EXPECT_EQ(pageLanguage(), QStringLiteral("fr"));
  // The segment stays as it was.
  EXPECT_EQ(settings->segmentedControl->currentIndex(), 0);

  choose(0);
  EXPECT_EQ(posted.size(), 2);
  EXPECT_EQ(sheet.btnCancel->text(), QStringLiteral("Cancel"));
  ASSERT_TRUE(
      waitUntil([&] { return settings->lblSetting->text() == QStringLiteral("Settings"); }));
  // The index was 1 until now and choose does not move it, so the 0 comes from the screen.
  EXPECT_EQ(settings->popUpLanguage->currentIndex(), 0);
  ASSERT_TRUE(waitForLoads(settings->webView, 3));
  EXPECT_EQ(pageLanguage(), QStringLiteral("en"));

  // Choosing the language already chosen does it all again.
  choose(0);
  EXPECT_EQ(posted.size(), 3);
  EXPECT_TRUE(waitForLoads(settings->webView, 4));
}

// Posts a number where a language code is expected. French is stored first, so a screen that
// answered by reading the preference again would turn French and fail the checks.
TEST_F(Settings, aLanguageNotificationWithoutATextChangesNothing) {
  platform::UserDefaults::standard().setObject(PreferenceKey::currentLanguage,
                                               QStringLiteral("fr"));
  platform::NotificationCenter::defaultCenter().post(NotificationName::updateChooseLanguage, 1);
  // Label changes arrive on a later turn of the event loop, so the test has to let the loop run
  // before it can say that nothing changed.
  QTest::qWait(500);
  EXPECT_EQ(settings->lblSetting->text(), QStringLiteral("Settings"));
  EXPECT_EQ(settings->webURL, englishFAQ);
  EXPECT_EQ(finishedLoads(settings->webView), 1);
}

// Builds a new screen for each pair of stored and system language. A stored text decides even
// against the system, as "en" on a French system gives the English page; the system's language
// counts when nothing or something other than a text is stored.
TEST_F(Settings, theStoredLanguageChoosesThePageTheMenuItemAndTheTexts) {
  struct Case {
    QVariant stored;  // invalid: none stored
    QString system;
    QUrl page;
    int item;
    QString title;
  };
  for (const Case& c : {
           Case{QStringLiteral("en"), "fr", englishFAQ, 0, "Settings"},
           Case{QStringLiteral("fr"), "en", frenchFAQ, 1, QStringLiteral("Réglages")},
           Case{{}, "fr", frenchFAQ, 1, QStringLiteral("Réglages")},
           // A language without a table: blank texts, the English page, "French" shown.
           Case{QStringLiteral("de"), "en", englishFAQ, 1, ""},
           // Not a text: the system's language.
           Case{42, "fr", frenchFAQ, 1, QStringLiteral("Réglages")},
       }) {
    // Preferences last from one case to the next. Without the removal, the third case would run on
    // the "fr" left by the second and pass without looking at the system's language.
    auto& defaults = platform::UserDefaults::standard();
    if (c.stored.isValid())
      defaults.setObject(PreferenceKey::currentLanguage, c.stored);
    else
      defaults.removeObject(PreferenceKey::currentLanguage);
    platform::Locale::setSystemLanguageForTesting(c.system);
    auto screen = std::make_shared<SettingsViewController>();
    // This screen is never put in a window, so its view is asked for directly before the controls
    // are read.
    screen->view();
    // A fixed wait rather than a poll for a non-empty title, since the expected title for "de" is
    // empty.
    QTest::qWait(50);
    // Names the case in a failure message: the stored 42 gives "42/fr", and no stored value gives
    // "/fr".
    const std::string label = c.stored.toString().toStdString() + "/" + c.system.toStdString();
    EXPECT_EQ(screen->webURL, c.page) << label;
    EXPECT_EQ(screen->popUpLanguage->currentIndex(), c.item) << label;
    EXPECT_EQ(screen->lblSetting->text(), c.title) << label;
  }
}

// Clicks the middle of each tab as a user would; exactly one of the two boxes must be visible
// after each click.
TEST_F(Settings, theSegmentsSwapTheBoxes) {
  QTabBar* segments = settings->segmentedControl;
  QTest::mouseClick(segments, Qt::LeftButton, {}, segments->tabRect(1).center());
  EXPECT_TRUE(settings->aboutUsBox->isVisible());
  EXPECT_FALSE(settings->emailBox->isVisible());
  QTest::mouseClick(segments, Qt::LeftButton, {}, segments->tabRect(0).center());
  EXPECT_FALSE(settings->aboutUsBox->isVisible());
  EXPECT_TRUE(settings->emailBox->isVisible());
}

// The sheet's controller exists before the first click, and its pointer is kept to show that
// closing and reopening does not create another one.
TEST_F(Settings, editShowsTheSameAccountSheetEachTimeAndNothingWithoutAMainWindow) {
  auto* sheet = settings->editAccountSheet.get();
  QTest::mouseClick(settings->btnEdit, Qt::LeftButton);
  ASSERT_EQ(window->attachedSheet(), sheet->window());
  EXPECT_EQ(sheet->tfEmail->text(), QStringLiteral("zoe@example.com"));
  QTest::mouseClick(sheet->btnCancel, Qt::LeftButton);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  QTest::mouseClick(settings->btnEdit, Qt::LeftButton);
  EXPECT_EQ(window->attachedSheet(), sheet->window());
  EXPECT_EQ(settings->editAccountSheet.get(), sheet);
  QTest::mouseClick(sheet->btnCancel, Qt::LeftButton);

  // With no main window the handler has nothing to attach the sheet to and must simply return. It
  // is called directly, and the delegate gets its window back before the fixture is torn down.
  app.delegate()->mainWindow = nullptr;
  settings->btnEditTapped(settings->btnEdit);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  app.delegate()->mainWindow = window;
}

// The screen in the main window of an application started in the system's language: no label
// cuts off a capital's accent (on a French system the about box's title begins with "À").
class SettingsLabels : public ::testing::TestWithParam<const char*> {};

// Creates its own harness instead of using the Settings fixture, because the system language has
// to be given when the application is built.
TEST_P(SettingsLabels, keepRoomForTheAccentsOfCapitals) {
  const QString language = QString::fromLatin1(GetParam());
  AppHarness app({{PreferenceKey::isLogin, true}}, language);
  app.launch();
  platform::Window* window = app.mainWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
  auto settings = std::make_shared<SettingsViewController>();
  window->setContentViewController(settings);
  // Measuring empty labels would prove nothing, so wait for the texts first.
  ASSERT_TRUE(waitUntil([&] { return !settings->lblSetting->text().isEmpty(); }));
  EXPECT_EQ(settings->lblAboutTrevlin->text(), language == u"fr"
                                                   ? QStringLiteral("À propos de TREVLIN")
                                                   : QStringLiteral("About TREVLIN"));
  // The two boxes are never visible together, so each segment is selected in turn and given a
  // moment to lay out. Comparing with an empty list makes a failure print the labels at fault.
  for (const int segment : {0, 1}) {
    settings->segmentedControl->setCurrentIndex(segment);
    QTest::qWait(20);
    EXPECT_EQ(labelsCuttingCapitalAccents(window), QStringList()) << segment;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsLabels, ::testing::Values("en", "fr"));

}  // namespace
