#include "account/EditAccountWindowController.h"
#include "account/LogInWindowController.h"
#include "account/PasswordWindowController.h"
#include "account/ResetPasswordWindowController.h"
#include "account/SignupWindowController.h"
#include "blocking/HomeScreenFixture.h"
#include "pages/TermsAndConditions.h"
#include "pin/ChangePin.h"
#include "pin/ConfirmPin.h"
#include "pin/DisablePin.h"
#include "pin/PinProtectionOff.h"
#include "pin/PinProtectionWC.h"
#include "pin/RetrivePinPage.h"
#include "pin/VerifyPin.h"
#include "pin/VerifyPinOnStart.h"
#include "pin/setWaitingTimeWC.h"
#include "platform/Alert.h"
#include "protection/ProtectionViewController.h"
#include "support/CapitalAccents.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace {

using blocking_testing::HomeScreen;

// Every screen and window that shows labels, in the system's language, signed in, with an
// application whose name begins with a capital accent: no label cuts off a capital's accent or
// a cedilla ("DÉSACTIVÉ", "Êtes-vous sûr ?" and "À propos de TREVLIN" in French, the
// application's name in both).
class Labels : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    home = std::make_unique<HomeScreen>(
        QList<blocking_testing::InstalledApp>{{QString::fromUtf8("\xC3\x89"
                                                                 "checs.app"),
                                               "com.example.chess"}},
        QVariantMap{}, QString::fromLatin1(GetParam()));
    ASSERT_TRUE(home->launch());
  }

  // Shows the window of a controller kept for the test.
  QWidget* show(std::shared_ptr<platform::WindowController> controller) {
    controllers.push_back(controller);
    controller->window()->orderFront();
    return controller->window();
  }
  // Shows a screen in a window of its own.
  QWidget* show(std::shared_ptr<platform::ViewController> screen) {
    windows.push_back(std::make_unique<platform::Window>());
    windows.back()->setContentViewController(std::move(screen));
    windows.back()->orderFront();
    return windows.back().get();
  }

  std::unique_ptr<HomeScreen> home;
  std::vector<std::shared_ptr<platform::WindowController>> controllers;
  std::vector<std::unique_ptr<platform::Window>> windows;
};

TEST_P(Labels, keepRoomForTheAccentsOfCapitals) {
  const std::vector<std::pair<const char*, std::function<QWidget*()>>> screens = {
      {"protection screen", [&] { return home->window; }},
      {"application block list",
       [&] {
         home->choose(2);
         return home->window;
       }},
      {"website block list",
       [&] {
         home->choose(3);
         return home->window;
       }},
      {"terms screen", [&] { return show(std::make_shared<TermsAndConditions>()); }},
      {"sign-in", [&] { return show(std::make_shared<LogInWindowController>()); }},
      {"sign-up", [&] { return show(std::make_shared<SignupWindowController>()); }},
      {"password", [&] { return show(std::make_shared<PasswordWindowController>()); }},
      {"password reset", [&] { return show(std::make_shared<ResetPasswordWindowController>()); }},
      {"account editing",
       [&] {
         return show(std::make_shared<EditAccountWindowController>("EditAccountWindowController"));
       }},
      {"PIN set-up", [&] { return show(std::make_shared<PinProtectionWC>("PinProtectionWC")); }},
      {"PIN confirmation", [&] { return show(std::make_shared<ConfirmPin>()); }},
      {"waiting time",
       [&] { return show(std::make_shared<setWaitingTimeWC>("setWaitingTimeWC")); }},
      {"PIN change", [&] { return show(std::make_shared<ChangePin>("ChangePin")); }},
      {"PIN off", [&] { return show(std::make_shared<PinProtectionOff>("PinProtectionOff")); }},
      {"PIN check", [&] { return show(std::make_shared<VerifyPin>("VerifyPin")); }},
      {"PIN at start",
       [&] { return show(std::make_shared<VerifyPinOnStart>("VerifyPinOnStart")); }},
      {"PIN disabling", [&] { return show(std::make_shared<DisablePin>("DisablePin")); }},
      {"PIN retrieval", [&] { return show(std::make_shared<RetrivePinPage>("RetrivePinPage")); }},
  };
  for (const auto& [name, open] : screens) {
    SCOPED_TRACE(name);
    QWidget* shown = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QTest::qWait(20);  // the texts and widths a screen sets on a later turn
    EXPECT_EQ(labelsCuttingCapitalAccents(shown), QStringList());
    if (shown != home->window) shown->close();
  }

  // The sign-out question, read while it is shown, then cancelled.
  QStringList alertCutting(QStringLiteral("not shown"));
  platform::Alert::setTestAnswerer([&](const platform::Alert&) {
    QTimer::singleShot(0, [&] {
      if (QWidget* box = QApplication::activeModalWidget())
        alertCutting = labelsCuttingCapitalAccents(box);
    });
    return 1;
  });
  home->choose(6);
  EXPECT_EQ(alertCutting, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Languages, Labels, ::testing::Values("en", "fr"));

// A label shown in English whose text turns French makes room for the new text's accents.
TEST(LabelsAfterALanguageChange, keepRoomForTheAccentsOfCapitals) {
  HomeScreen home;
  ASSERT_TRUE(home.launch());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(home.window));
  platform::UserDefaults::standard().setObject(PreferenceKey::currentLanguage, "fr");
  home.choose(2);
  home.choose(1);  // the protection screen sets its texts again as it appears
  auto protection = home.sidebar->protectionVC;
  ASSERT_TRUE(protection);
  ASSERT_TRUE(
      waitUntil([&] { return protection->OnOffLbl->text() == QStringLiteral("DÉSACTIVÉ"); }));
  QTest::qWait(20);
  EXPECT_EQ(labelsCuttingCapitalAccents(home.window), QStringList());
}

}  // namespace
