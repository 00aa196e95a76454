// The program's windows on a virtual X display (the X platform, not the offscreen one), whose
// screen of 1024 by 600 is smaller than some of its windows.

#include "PageTesting.h"
#include "blocking/HomeScreenFixture.h"
#include "pages/FAQWC.h"
#include "pages/LiveChat.h"
#include "pages/PrivacyWC.h"
#include "pages/SettingsViewController.h"
#include "pages/TermsWC.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

using blocking_testing::HomeScreen;

TEST(DesktopWindows, runOnTheXPlatform) { ASSERT_EQ(QGuiApplication::platformName(), "xcb"); }

// Shown in a window already on screen, the first web page of the run leaves that window as it
// was: the same native window, at the same place, never hidden.
TEST(DesktopWindows, theFirstWebPageKeepsTheMainWindowItsNativeWindowAndItsPlace) {
  HomeScreen home;
  ASSERT_TRUE(home.launch());
  platform::Window* window = home.window;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_FALSE(platform::isWebEngineLoaded());
  const WId nativeWindow = window->winId();
  const QWindow* handle = window->windowHandle();
  const QPoint place = window->pos();
  int hidden = 0;
  QObject::connect(window->windowHandle(), &QWindow::visibleChanged,
                   [&](bool visible) { hidden += visible ? 0 : 1; });

  home.choose(4);
  ASSERT_STREQ(home.contentClass(), "SettingsViewController");
  ASSERT_TRUE(waitForLoads(home.sidebar->settingsVC->webView));
  QTest::qWait(500);  // past the time the window took to come back when it was made again
  EXPECT_TRUE(platform::isWebEngineLoaded());
  EXPECT_EQ(window->winId(), nativeWindow);
  EXPECT_EQ(window->windowHandle(), handle);
  EXPECT_EQ(window->pos(), place);
  EXPECT_EQ(hidden, 0);
  EXPECT_TRUE(window->isVisible());
}

// The web page windows open within the screen, at their own sizes where those fit.
TEST(DesktopWindows, theWebPageWindowsFitTheScreen) {
  AppHarness app;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(1024, 600));
  showBlockPage = false;
  auto faq = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
  auto chat = std::make_shared<LiveChat>(QStringLiteral("LiveChat"));
  auto terms = std::make_shared<TermsWC>(QStringLiteral("TermsWC"));
  auto privacy = std::make_shared<PrivacyWC>(QStringLiteral("PrivacyWC"));
  const std::vector<std::pair<platform::WindowController*, QSize>> windows = {
      {faq.get(), {900, 600}},
      {chat.get(), {640, 560}},
      {terms.get(), {224, 200}},  // the screen less 800 by 400
      {privacy.get(), {720, 560}},
  };
  for (const auto& [controller, size] : windows) {
    platform::Window* window = controller->window();
    window->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->size(), size) << controller->windowNibName().toStdString();
    EXPECT_TRUE(screen.contains(window->geometry())) << controller->windowNibName().toStdString();
  }
}

}  // namespace
