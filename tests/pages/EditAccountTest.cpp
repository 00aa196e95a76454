/*
 * Checks the account editing sheet in a launched application with a stored user. The fixture
 * launches first and makes the sheet afterwards; each test then attaches it to the main window and
 * works it through key presses, clicks and posted notifications. Preferences and notifications go
 * through process-wide objects, which the sheet and the tests share.
 */
#include "account/EditAccountWindowController.h"
#include "common/PreferenceKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QTest>

namespace {

class EditAccount : public ::testing::Test {
 protected:
  void SetUp() override {
    app.launch();
    window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    // Made after launching: it takes the application's delegate when it is made.
    sheet = std::make_shared<EditAccountWindowController>();
  }
  void open() {
    ASSERT_NE(sheet->window(), nullptr);
    window->beginSheet(sheet->window());
  }
  AppHarness app{{{PreferenceKey::isLogin, true},
                  {PreferenceKey::userName, QStringLiteral("Zoë O'Brien")},
                  {PreferenceKey::userEmail, QStringLiteral("zoe@example.com")}}};
  platform::Window* window = nullptr;
  // Declared after the harness, so this reference is released while the application still exists.
  std::shared_ptr<EditAccountWindowController> sheet;
};

TEST_F(EditAccount, fillsItsFieldsFromThePreferencesOnceAndCancelKeepsWhatWasTyped) {
  open();
  EXPECT_EQ(sheet->tfUserName->text(), QStringLiteral("Zoë O'Brien"));
  EXPECT_EQ(sheet->tfEmail->text(), QStringLiteral("zoe@example.com"));
  EXPECT_EQ(sheet->tfDeviceName->text(), QString());  // no "user_device" stored
  EXPECT_EQ(sheet->lblEditAccount->text(), QStringLiteral("Edit Account"));
  EXPECT_EQ(sheet->btnCancel->text(), QStringLiteral("Cancel"));

  QTest::keyClicks(sheet->tfDeviceName, QStringLiteral("MacBookPro18,1"));
  // Changed while the sheet is up: had the second opening read the preferences again, the name
  // field would show "Other" below.
  platform::UserDefaults::standard().setObject(PreferenceKey::userName, QStringLiteral("Other"));
  QTest::mouseClick(sheet->btnCancel, Qt::LeftButton);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_FALSE(sheet->window()->isVisible());

  open();
  EXPECT_EQ(window->attachedSheet(), sheet->window());
  EXPECT_EQ(sheet->tfDeviceName->text(), QStringLiteral("MacBookPro18,1"));
  EXPECT_EQ(sheet->tfUserName->text(), QStringLiteral("Zoë O'Brien"));
}

TEST_F(EditAccount, followsALanguageChangeOnlyWhenTheNotificationCarriesAText) {
  open();
  auto& defaults = platform::UserDefaults::standard();
  auto& center = platform::NotificationCenter::defaultCenter();
  defaults.setObject(PreferenceKey::currentLanguage, QStringLiteral("fr"));
  // The stored language is already "fr", but the notification carries a bool, so the button must
  // stay English. The next post changes nothing except the object, now a text, and that alone
  // brings "Annuler".
  center.post(NotificationName::updateChooseLanguage, true);
  EXPECT_EQ(sheet->btnCancel->text(), QStringLiteral("Cancel"));

  center.post(NotificationName::updateChooseLanguage, QStringLiteral("fr"));
  EXPECT_EQ(sheet->btnCancel->text(), QStringLiteral("Annuler"));

  defaults.setObject(PreferenceKey::currentLanguage, QStringLiteral("en"));
  center.post(NotificationName::updateChooseLanguage, QStringLiteral("en"));
  EXPECT_EQ(sheet->btnCancel->text(), QStringLiteral("Cancel"));
}

}  // namespace
