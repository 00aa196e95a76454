/*
 * Checks the terms screen with and without a main window. Loading its view fixes the main window's
 * size, and Continue replaces the content with the home screen and restyles the window; with no
 * application launched, the same steps must leave no window behind.
 */
#include "common/MessageTexts.h"
#include "pages/TermsAndConditions.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QTest>

namespace {

TEST(TermsAndConditions, loadingFixesTheMainWindowAndContinueShowsTheHomeScreen) {
  AppHarness app;
  app.launch();
  platform::Window* window = app.mainWindow();
  ASSERT_NE(window, nullptr);

  auto terms = std::make_shared<TermsAndConditions>();
  terms->view();
  // Equal minimum and maximum sizes mean the user cannot resize the window. Continue later moves
  // both to 800 by 500.
  EXPECT_EQ(window->minimumSize(), QSize(795, 590));
  EXPECT_EQ(window->maximumSize(), QSize(795, 590));
  EXPECT_EQ(terms->lblTerms->text(), QStringLiteral("Terms & Condition"));
  EXPECT_EQ(terms->btnContinue->text(), QStringLiteral("Continue"));
  EXPECT_EQ(terms->lorem->text(), loremIpsumText());
  EXPECT_TRUE(terms->lorem->text().startsWith(u"Lorem ipsum dolor sit amet"));

  QTest::mouseClick(terms->btnContinue, Qt::LeftButton);
  EXPECT_EQ(mainContentClass(window), QStringLiteral("SplitViewController"));
  EXPECT_EQ(window->minimumSize(), QSize(800, 500));
  EXPECT_EQ(window->maximumSize(), QSize(800, 500));
  EXPECT_EQ(window->titleVisibility(), platform::Window::TitleVisibility::hidden);
  EXPECT_TRUE(window->titlebarAppearsTransparent());
}

TEST(TermsAndConditions, withoutAMainWindowNothingIsSizedOrInstalled) {
  AppHarness app;  // not launched: no delegate, no main window
  auto terms = std::make_shared<TermsAndConditions>();
  ASSERT_NE(terms->view(), nullptr);
  // The click has no window to install anything in, and it must not create one.
  QTest::mouseClick(terms->btnContinue, Qt::LeftButton);
  EXPECT_TRUE(platform::Application::shared().windows().isEmpty());
}

}  // namespace
