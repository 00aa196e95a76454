/*
 * Launches the application with different stored preferences and checks which screen the start
 * routing ends on: the sign-in sheet, the PIN sheet or the home screen. The launch screen is in
 * the window first; the routing then either attaches a sheet to it or replaces it with a split
 * view. Further tests run the routing again and expect a shown home screen or a held sheet to be
 * left alone, and one checks that the home screen's divider cannot be dragged.
 */
#include "app/CommmonFunction.h"
#include "app/ViewController.h"
#include "common/PreferenceKeys.h"
#include "platform/SplitViewController.h"
#include "platform/Storyboard.h"
#include "support/AppHarness.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

enum class StartScreen { signIn, pinAtStart, home };

struct RoutingCase {
  const char* name;
  QVariantMap preferences;
  StartScreen expected;
};

// googletest finds this by the argument's type and prints the case's name in failures, in place of
// the raw bytes of the struct.
void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }

class StartRouting : public ::testing::TestWithParam<RoutingCase> {};

// What the user sees once the routing 1.5 seconds after the window appeared has run.
TEST_P(StartRouting, opensTheStartScreenTheStoredStateCallsFor) {
  const RoutingCase& c = GetParam();
  // The preferences have to be in place before launch(), since the routing decides by them.
  AppHarness app(c.preferences);
  app.launch();
  platform::Window* window = app.mainWindow();
  ASSERT_NE(window, nullptr);
  // Holds for a signed-in user too, because the routing has not run yet.
  EXPECT_EQ(mainContentClass(window), "ViewController");

  switch (c.expected) {
    case StartScreen::signIn:
      ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() != nullptr; }));
      // The holder is checked besides the window, because the wait above would be satisfied by any
      // sheet.
      ASSERT_TRUE(logInSheet);
      EXPECT_EQ(window->attachedSheet(), logInSheet->window());
      EXPECT_FALSE(verifyPinOnStartSheet);
      EXPECT_EQ(mainContentClass(window), "ViewController");
      break;
    case StartScreen::pinAtStart:
      ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() != nullptr; }));
      ASSERT_TRUE(verifyPinOnStartSheet);
      EXPECT_EQ(window->attachedSheet(), verifyPinOnStartSheet->window());
      EXPECT_FALSE(logInSheet);
      break;
    case StartScreen::home:
      ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
      EXPECT_EQ(window->attachedSheet(), nullptr);
      EXPECT_EQ(window->titleVisibility(), platform::Window::TitleVisibility::hidden);
      EXPECT_TRUE(window->titlebarAppearsTransparent());
      break;
  }
}

// The cases fix an order of precedence: isLoggedOut wins over a PIN, and a PIN wins over isLogin.
// With isPinSeted true and isLogin false the PIN sheet comes up; adding isLoggedOut true gives the
// sign-in sheet. The names become part of the test names, so they have to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Preferences, StartRouting,
    ::testing::Values(
        RoutingCase{"firstLaunch", {}, StartScreen::signIn},
        RoutingCase{"signedInWithoutPin", {{PreferenceKey::isLogin, true}}, StartScreen::home},
        RoutingCase{"pinSetSignedIn",
                    {{PreferenceKey::isPinSeted, true}, {PreferenceKey::isLogin, true}},
                    StartScreen::pinAtStart},
        RoutingCase{"pinSetWhateverIsLoginSays",
                    {{PreferenceKey::isPinSeted, true}, {PreferenceKey::isLogin, false}},
                    StartScreen::pinAtStart},
        RoutingCase{"signedOutWithPin",
                    {{PreferenceKey::isPinSeted, true},
                     {PreferenceKey::isLoggedOut, true},
                     {PreferenceKey::isLogin, false}},
                    StartScreen::signIn}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StartRoutingAgain, keepsAHomeScreenAlreadyShown) {
  AppHarness app({{PreferenceKey::isLogin, true}});
  app.launch();
  platform::Window* window = app.mainWindow();
  ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
  // Kept to compare the objects themselves, as a newly made home screen would have the same class
  // name.
  const auto home = window->contentViewController();

  // Both routings (the launch screen's and the status item's) leave it in place.
  auto launchScreen = std::make_shared<ViewController>();
  launchScreen->routeToStartScreen(platform::Storyboard::named("Main"));
  app.delegate()->routeToStartScreen();
  QTest::qWait(50);
  EXPECT_EQ(window->contentViewController(), home);
}

TEST(StartRoutingAgain, statusItemRoutingKeepsTheOneHeldSignInSheet) {
  AppHarness app;
  app.launch();
  platform::Window* window = app.mainWindow();
  // No preferences are stored, so the launch itself brings up the sign-in sheet.
  ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() != nullptr; }));
  ASSERT_TRUE(logInSheet);
  const auto shown = logInSheet;

  app.delegate()->routeToStartScreen();
  app.delegate()->routeToStartScreen();
  QTest::qWait(50);
  EXPECT_EQ(logInSheet, shown);
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{shown->window()});
}

TEST(StartRoutingAgain, homeScreenStartsOnTheProtectionScreenWithAFixedDivider) {
  AppHarness app({{PreferenceKey::isLogin, true}});
  app.launch();
  platform::Window* window = app.mainWindow();
  ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
  auto home = std::dynamic_pointer_cast<platform::SplitViewController>(window->contentViewController());
  ASSERT_TRUE(home);
  const auto& items = home->splitViewItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(items[0]->viewController->metaObject()->className(), "SidebarViewController");
  EXPECT_STREQ(items[1]->viewController->metaObject()->className(), "ProtectionViewController");
  for (const auto& item : items) EXPECT_FALSE(item->canCollapse);

  QSplitter* splitter = home->splitView();
  const int before = splitter->sizes().at(0);
  // Handle 0 of a QSplitter is hidden, so the divider between the two panes is handle 1. Were it
  // movable, a drag of 120 pixels to the right would widen the first pane.
  QSplitterHandle* handle = splitter->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  QTest::mouseMove(handle, grip + QPoint(120, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(120, 0));
  EXPECT_EQ(splitter->sizes().at(0), before);
  EXPECT_EQ(handle->width(), 0);
}

}  // namespace
