/*
 * Tests the PIN sheet that stands between launch and the home screen when a PIN is set. The global
 * verifyPinOnStartSheet holds the current sheet's controller and is shared with the application:
 * Cancel replaces it, a retrieval empties it until the user comes back, and an accepted PIN leaves
 * it in place so that nothing asks again. Much of this happens on later turns of the event loop,
 * so the tests wait for that pointer or for the window's content before they check the result.
 */
#include "PinFixture.h"

#include "app/AppDelegate.h"
#include "app/CommmonFunction.h"
#include "pin/RetrivePinPage.h"
#include "pin/VerifyPinOnStart.h"
#include "platform/StatusItem.h"

using namespace pin_testing;
using protection_testing::printedLines;

namespace {

class PinAtStart : public PinTest {
 protected:
  // Launches with a PIN set and a signed-in user, and waits for the PIN sheet at start.
  void SetUp() override {
    // The capture has to cover the launch itself, because the line with the user's address is
    // printed then.
    lines = printedLines([&] {
      start({{PreferenceKey::isPinSeted, true},
             {PreferenceKey::isLogin, true},
             {PreferenceKey::userEmail, email}},
            true);
      // Waits for the controller and for its window being attached; one can come before the other.
      ASSERT_TRUE(
          waitUntil([&] { return sheet() && window->attachedSheet() == sheet()->window(); }));
    });
    // Let the status syncs of the launch come and go.
    ASSERT_TRUE(waitForRequests("sync-url", 2));
    server().clearRequests();
    platform::Alert::clearHistory();
  }

  // Reads the global afresh on each call, so the result can change between two calls in one test.
  // A test that needs the earlier sheet keeps its own pointer.
  std::shared_ptr<VerifyPinOnStart> sheet() const {
    return std::dynamic_pointer_cast<VerifyPinOnStart>(verifyPinOnStartSheet);
  }

  // Adds the PIN to whatever the field already holds and waits for one more checkPin request than
  // before. Callers start with an empty field.
  void verifyWith(VerifyPinOnStart& controller, const QString& pin) {
    const size_t before = server().requestsTo("checkPin").size();
    QTest::keyClicks(controller.pinTF, pin);
    click(controller, "btnVerify");
    ASSERT_TRUE(waitForRequests("checkPin", before + 1));
  }

  QStringList lines;
};

TEST_F(PinAtStart, theRightPinOpensTheHomeScreen) {
  EXPECT_TRUE(lines.contains("Current User email - " + email));
  EXPECT_EQ(sheet()->lblEnterPinToVerify->text(), "Enter pin to verify");
  EXPECT_EQ(sheet()->btnRetrieveMyPin->text(), "Retrieve my pin code by e-mail");
  // A value other than 1 shows both that the stored counter is sent and that the accepted PIN sets
  // it back to 1.
  defaults().setInteger(PreferenceKey::attemp, 2);
  auto held = sheet();
  verifyWith(*held, thePin);
  EXPECT_EQ(lastField("checkPin", "attempt"), "2");
  ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
  EXPECT_EQ(window->attachedSheet(), nullptr);
  // Equal minimum and maximum sizes fix the window at 800 by 500.
  EXPECT_EQ(window->minimumSize(), QSize(800, 500));
  EXPECT_EQ(window->maximumSize(), QSize(800, 500));
  EXPECT_EQ(window->titleVisibility(), platform::Window::TitleVisibility::hidden);
  EXPECT_TRUE(window->titlebarAppearsTransparent());
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 1);
  // The record was emptied in SetUp, so this sync comes from opening the home screen.
  EXPECT_TRUE(waitForRequests("sync-url"));
  // The presenter keeps the sheet, so later routing does not ask for the PIN again.
  EXPECT_EQ(verifyPinOnStartSheet, held);
}

TEST_F(PinAtStart, aWrongPinCountsAndKeepsTheSheet) {
  verifyWith(*sheet(), "999999");
  EXPECT_TRUE(alertSaid("Ooops", "Please enter a valid otp."));
  // One refusal moves the counter from 1 to 2.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
  EXPECT_EQ(window->attachedSheet(), sheet()->window());
  EXPECT_EQ(sheet()->pinTF->text(), "999999");
  // The launch content is still behind the sheet, so a wrong PIN has not opened the home screen.
  EXPECT_EQ(mainContentClass(window), "ViewController");
}

class PinAtStartCancel : public PinAtStart, public ::testing::WithParamInterface<bool> {};

TEST_P(PinAtStartCancel, opensAFreshSheetWhileAPinIsSet) {
  // Holding the first controller keeps it alive, so the new one cannot get the same address and
  // the comparison below is reliable.
  auto first = sheet();
  QTest::keyClicks(first->pinTF, "12");
  defaults().setInteger(PreferenceKey::attemp, 2);
  if (GetParam())
    closeByFrame(first->window());
  else
    click(*first, "btnCancel");
  ASSERT_TRUE(waitUntil([&] { return sheet() && sheet() != first; }));
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{sheet()->window()});
  EXPECT_FALSE(first->window()->isVisible());
  EXPECT_EQ(sheet()->pinTF->text(), "");
  // The fresh sheet goes on with the old count, so cancelling does not win new attempts.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
}

INSTANTIATE_TEST_SUITE_P(By, PinAtStartCancel, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "frame" : "button"; });

TEST_F(PinAtStart, cancelWithoutAPinLeavesTheLaunchScreen) {
  // The flag is changed while the sheet is up: Cancel goes by the value it finds when pressed.
  defaults().setBool(PreferenceKey::isPinSeted, false);
  click(*sheet(), "btnCancel");
  EXPECT_FALSE(verifyPinOnStartSheet);
  // Leaves time for a sheet that might be opened later, then checks again.
  QTest::qWait(200);
  EXPECT_FALSE(verifyPinOnStartSheet);
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

TEST_F(PinAtStart, anAcceptedRetrievalReplacesTheSheetWithThePageAndBackReturns) {
  click(*sheet(), "btnRetrieveMyPin");
  // Marks where the request came from; in this flow the retrieval page offers its Back button.
  EXPECT_TRUE(isFromVerifyPinOnStart);
  // The request leaves on a later turn of the main queue.
  EXPECT_TRUE(server().requestsTo("retrievePin").empty());
  ASSERT_TRUE(waitForRequests("retrievePin"));
  ASSERT_TRUE(waitUntil([&] { return !verifyPinOnStartSheet; }));
  platform::Window* page = window->attachedSheet();
  ASSERT_NE(page, nullptr);
  // The page is reached through the main window's sheet, and its button by object name.
  auto* back = page->findChild<QPushButton*>("btnBack");
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->isHidden());

  ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
  QTest::mouseClick(back, Qt::LeftButton);
  // The PIN sheet comes back through the presenter, which holds it.
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{sheet()->window()});

  // Its Cancel opens a fresh one, held in its place.
  auto back1 = sheet();
  click(*back1, "btnCancel");
  ASSERT_TRUE(waitUntil([&] { return sheet() && sheet() != back1; }));
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{sheet()->window()});
}

TEST_F(PinAtStart, theRetrievalPageClosedByItsFrameGoesBackToAPinSheet) {
  click(*sheet(), "btnRetrieveMyPin");
  // Both conditions are needed: the old sheet is gone and the page has taken its place.
  ASSERT_TRUE(waitUntil([&] { return !verifyPinOnStartSheet && window->attachedSheet(); }));
  closeByFrame(window->attachedSheet());
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{sheet()->window()});
}

TEST_F(PinAtStart, theSheetBackFromRetrievalLeadsHomeWithTheRightPin) {
  click(*sheet(), "btnRetrieveMyPin");
  ASSERT_TRUE(waitUntil([&] { return !verifyPinOnStartSheet && window->attachedSheet(); }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window->attachedSheet()));
  QTest::mouseClick(window->attachedSheet()->findChild<QPushButton*>("btnBack"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return sheet() != nullptr; }));
  verifyWith(*sheet(), thePin);
  ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
  EXPECT_EQ(window->attachedSheet(), nullptr);
  // The presenter still holds the accepted sheet: the status item does not ask again.
  server().clearRequests();
  // Routes through the status item once more; the sync request shows that the click was handled
  // before the absence of a sheet is checked.
  service->app.delegate()->statusItem->button()->performClick();
  ASSERT_TRUE(waitForRequests("sync-url"));
  QTest::qWait(100);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(mainContentClass(window), "SplitViewController");
}

TEST_F(PinAtStart, aRefusedRetrievalKeepsTheSheet) {
  // A PIN registered for 175200 hours is one the service refuses to send by e-mail.
  ASSERT_TRUE(server().setPin(email, thePin, 175200));
  click(*sheet(), "btnRetrieveMyPin");
  ASSERT_TRUE(waitForRequests("retrievePin"));
  EXPECT_TRUE(alertSaid("Ooops", "Your pin can only be retrieved through the live chat."));
  EXPECT_TRUE(verifyPinOnStartSheet);
  EXPECT_EQ(window->attachedSheet(), sheet()->window());
}

// Launches with a PIN set but no stored address. The log line then ends after its dash, and the
// PIN sheet still appears.
TEST(PinAtStartWithoutEmail, loadsAndLogsAnEmptyAddress) {
  protection_testing::ExportedMac env;
  AppHarness app({{PreferenceKey::isPinSeted, true}});
  QStringList lines = printedLines([&] {
    app.launch();
    ASSERT_TRUE(waitUntil([&] { return verifyPinOnStartSheet != nullptr; }));
  });
  EXPECT_TRUE(lines.contains("Current User email - "));
  EXPECT_EQ(app.mainWindow()->attachedSheet(), verifyPinOnStartSheet->window());
}

}  // namespace
