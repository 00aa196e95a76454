/*
 * Drives the shared sheet presenter against a launched application and checks which sheets hang on
 * the main window and which controller each holder keeps. A show request only schedules its work
 * on the main queue, so a test waits until the holder fills or the sheet count is reached before
 * it looks. The holders, such as `logInSheet` and `verifyPinOnStartSheet`, live outside the
 * fixture and are read and emptied directly. Closing goes through the presenter, which takes the
 * sheet off the window and empties its holder.
 */
#include "app/CommmonFunction.h"
#include "common/PreferenceKeys.h"
#include "support/AppHarness.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Signed in, so the launch routing shows the home screen and leaves the sheets to the test.
class SheetPresenter : public ::testing::Test {
 protected:
  void SetUp() override {
    app.launch();
    window = app.mainWindow();
    ASSERT_NE(window, nullptr);
  }
  AppHarness app{{{PreferenceKey::isLogin, true}}};
  platform::Window* window = nullptr;
  // Made after launching: the presenter takes the application's delegate when it is created.
  CommmonFunction& presenter() { return CommmonFunction::shared(); }
};

TEST_F(SheetPresenter, pinSheetAtStartIsNotShownTwiceWhileHeld) {
  presenter().showVerifyPinOnStart();
  ASSERT_TRUE(waitUntil([&] { return verifyPinOnStartSheet != nullptr; }));
  // This copy still reaches the first controller after its holder is emptied, so its window can be
  // checked and a later sheet compared with it.
  auto first = verifyPinOnStartSheet;
  presenter().showVerifyPinOnStart();
  // Gives the second request's scheduled work time to run; checked at once, the count would be 1
  // whatever that request did.
  QTest::qWait(50);
  EXPECT_EQ(verifyPinOnStartSheet, first);
  EXPECT_EQ(window->sheets().size(), 1);

  presenter().closeSheet(verifyPinOnStartSheet);
  EXPECT_FALSE(verifyPinOnStartSheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_FALSE(first->window()->isVisible());

  presenter().showVerifyPinOnStart();
  ASSERT_TRUE(waitUntil([&] { return verifyPinOnStartSheet != nullptr; }));
  EXPECT_NE(verifyPinOnStartSheet, first);
  EXPECT_EQ(window->attachedSheet(), verifyPinOnStartSheet->window());
}

// Both requests are made before the event loop runs, while the holder is still empty, so neither
// finds a sheet to stop it. The holder ends up with the later one, at index 1.
TEST_F(SheetPresenter, twoPinRequestsInOneTurnBothPresent) {
  presenter().showVerifyPinOnStart();
  presenter().showVerifyPinOnStart();
  ASSERT_TRUE(waitUntil([&] { return window->sheets().size() == 2; }));
  EXPECT_EQ(window->sheets().at(1), verifyPinOnStartSheet->window());
}

TEST_F(SheetPresenter, aSignInSheetIsShownOnceWhileItIsOnTheMainWindow) {
  presenter().showLogInWindow();
  ASSERT_TRUE(waitUntil([&] { return logInSheet != nullptr; }));
  auto first = logInSheet;
  presenter().showLogInWindow();
  presenter().showLogInWindow();
  QTest::qWait(50);
  EXPECT_EQ(logInSheet, first);
  // Comparing the whole list checks both that one sheet is there and that it is the first one.
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{first->window()});

  // Once it is closed, the next request shows a new one.
  presenter().closeSheet(logInSheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  presenter().showLogInWindow();
  ASSERT_TRUE(waitUntil([&] { return logInSheet != nullptr; }));
  EXPECT_NE(logInSheet, first);
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{logInSheet->window()});
}

TEST_F(SheetPresenter, everyAccountSheetIsHeldUntilClosed) {
  struct Kind {
    void (CommmonFunction::*show)();
    platform::WindowControllerPtr* holder;
  };
  // Each round closes its sheet before the next begins, so the attached sheet can only be the one
  // just requested.
  for (const Kind& kind : {Kind{&CommmonFunction::showSignupWindow, &signupSheet},
                           Kind{&CommmonFunction::showPasswordWindow, &passwordSheet},
                           Kind{&CommmonFunction::showResetPasswordWindow, &resetPasswordSheet}}) {
    (presenter().*kind.show)();
    // Scheduled on the main queue, not shown at once.
    EXPECT_FALSE(*kind.holder);
    ASSERT_TRUE(waitUntil([&] { return *kind.holder != nullptr; }));
    EXPECT_EQ(window->attachedSheet(), (*kind.holder)->window());
    presenter().closeSheet(*kind.holder);
    EXPECT_FALSE(*kind.holder);
    EXPECT_EQ(window->attachedSheet(), nullptr);
  }
}

// After a sign-in: every account sheet goes, held or left over from a replaced holder; the PIN
// sheet at start is not the sign-in's to close.
TEST_F(SheetPresenter, aSignInClosesEveryAccountSheetAndOnlyThose) {
  presenter().showLogInWindow();
  ASSERT_TRUE(waitUntil([&] { return logInSheet != nullptr; }));
  auto replaced = logInSheet;
  logInSheet.reset();  // its holder lets go of it, as when another sheet takes its place
  presenter().showLogInWindow();
  presenter().showSignupWindow();
  presenter().showPasswordWindow();
  presenter().showVerifyPinOnStart();
  // Five: the sign-in sheet without a holder, the new sign-in sheet, sign-up, password and the PIN
  // sheet.
  ASSERT_TRUE(waitUntil([&] { return window->sheets().size() == 5; }));

  // No holder leads to the replaced sheet any more, so its window is passed in.
  presenter().closeAccountSheets(replaced->window());
  EXPECT_FALSE(logInSheet);
  EXPECT_FALSE(signupSheet);
  EXPECT_FALSE(passwordSheet);
  EXPECT_FALSE(replaced->window()->isVisible());
  ASSERT_TRUE(verifyPinOnStartSheet);
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{verifyPinOnStartSheet->window()});
}

TEST_F(SheetPresenter, closingAnEmptyHolderDoesNothing) {
  presenter().closeSheet(passwordSheet);
  EXPECT_FALSE(passwordSheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

TEST_F(SheetPresenter, cancelOnAHeldSheetClosesItThroughThePresenter) {
  presenter().showSignupWindow();
  ASSERT_TRUE(waitUntil([&] { return signupSheet != nullptr; }));
  auto* cancel = signupSheet->window()->findChild<QPushButton*>("btnCancel");
  ASSERT_NE(cancel, nullptr);
  // There is no wait after the click: the holder must be empty by the time the click has been
  // handled.
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_FALSE(signupSheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

TEST(SheetPresenterWithoutMainWindow, holdsThePinSheetWithoutShowingItAndBlocksTheNext) {
  AppHarness app({{PreferenceKey::isLogin, true}});
  app.launch();
  // Cleared only after the launch, which needs the window. The holder is filled even with nothing
  // to attach the sheet to, and a filled holder is enough to turn the next request away.
  app.delegate()->mainWindow = nullptr;
  CommmonFunction::shared().showVerifyPinOnStart();
  ASSERT_TRUE(waitUntil([] { return verifyPinOnStartSheet != nullptr; }));
  auto held = verifyPinOnStartSheet;
  EXPECT_FALSE(held->window()->isVisible());
  CommmonFunction::shared().showVerifyPinOnStart();
  QTest::qWait(50);
  EXPECT_EQ(verifyPinOnStartSheet, held);
}

}  // namespace
