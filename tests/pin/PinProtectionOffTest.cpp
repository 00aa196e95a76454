/*
 * Drives the sheet that offers to disable or change a PIN while the home screen is up, and checks
 * the requests, alerts, stored flags and notifications that follow. SetUp launches signed in,
 * presents the sheet and then empties the records, so each test sees what its own clicks cause.
 * Disabling takes one of two paths, chosen by isPinEnable: through the PIN gate when it is on, or
 * straight to the removepin request when it is off.
 */
#include "PinFixture.h"

#include "pin/ChangePin.h"
#include "pin/PendingPinAction.h"
#include "pin/PinProtectionOff.h"
#include "pin/VerifyPin.h"

using namespace pin_testing;

namespace {

class PinOff : public PinTest {
 protected:
  // The home screen is shown (the sheet reaches the application delegate's main window).
  void SetUp() override {
    start({{PreferenceKey::isLogin, true}, {PreferenceKey::isLoggedOut, true}}, true);
    // The sheet goes up once the split view is in place, because launch is still replacing the
    // window's content until then.
    ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
    QTest::qWait(100);
    sheet = std::make_shared<PinProtectionOff>(QStringLiteral("PinProtectionOff"));
    present(*sheet);
    server().clearRequests();
    platform::Alert::clearHistory();
    posted.clear();
    // The sidebar switched PIN protection on when it announced the stored PIN state.
    defaults().setBool(PreferenceKey::isPinEnable, false);
  }

  // Queues one complete removepin reply in which just the status and the message vary. The tests
  // treat a reply that lacks the other fields as undecodable.
  void replyToRemoval(bool status, const char* message) {
    server().queueReply("removepin",
                        DevServer::Reply::json(200, {{"status", status},
                                                     {"code", 200},
                                                     {"msg", message},
                                                     {"version", "1.0"},
                                                     {"data", nlohmann::json::array()}}));
  }

  std::shared_ptr<PinProtectionOff> sheet;
};

TEST_F(PinOff, backTellsTheStoredPinState) {
  EXPECT_EQ(sheet->lblYouWantToDisable->text(),
            "You want to disable pin protection or change pin?");
  EXPECT_EQ(sheet->btnDisablePin->text(), "Disable Pin");
  // Set to true so that the posted value can be told from the false that a missing key gives.
  defaults().setBool(PreferenceKey::isPinSeted, true);
  click(*sheet, "btnBack");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, NotificationName::pinProtectionOff);
  EXPECT_EQ(posted[0].object, QVariant(true));
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

TEST_F(PinOff, backWithoutAStoredPinStateTellsOff) {
  defaults().removeObject(PreferenceKey::isPinSeted);
  click(*sheet, "btnBack");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].object, QVariant(false));
}

TEST_F(PinOff, withPinProtectionOnTheGateRemovesThePin) {
  defaults().setBool(PreferenceKey::isPinEnable, true);
  click(*sheet, "btnDisablePin");
  EXPECT_EQ(pendingPinAction, PendingPinAction::disablePin);
  // The list holds the gate's window alone, so the gate has replaced this sheet and is not stacked
  // on it.
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{sheet->verifyPinWC->window()});
  // Gives a stray request time to arrive before its absence is checked.
  QTest::qWait(100);
  EXPECT_TRUE(server().requestsTo("removepin").empty());
}

TEST_F(PinOff, withPinProtectionOffThePinIsRemovedAtOnce) {
  defaults().setBool(PreferenceKey::isPinEnable, false);
  defaults().setBool(PreferenceKey::isPinSeted, true);
  click(*sheet, "btnDisablePin");
  ASSERT_TRUE(waitForRequests("removepin"));
  EXPECT_EQ(pendingPinAction, PendingPinAction::disablePin);
  EXPECT_TRUE(server().requestsTo("removepin").back().form.isEmpty());
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(alertSaid("Pin removed successfully.", ""));
  ASSERT_EQ(postedNamed(NotificationName::pinProtectionOff).size(), 1u);
  EXPECT_EQ(postedNamed(NotificationName::pinProtectionOff)[0].object, QVariant(false));
  EXPECT_EQ(window->attachedSheet(), nullptr);
  // The service's own record is gone too, not just the local flag.
  EXPECT_FALSE(server().pinHours(email).has_value());
}

TEST_F(PinOff, aRefusedRemovalStillClearsThePinState) {
  defaults().setBool(PreferenceKey::isPinSeted, true);
  replyToRemoval(false, "Pin is not set.");
  click(*sheet, "btnDisablePin");
  ASSERT_TRUE(waitForRequests("removepin"));
  // The flag goes although status was false: a reply that decodes is enough to clear it.
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(alertSaid("Pin is not set.", ""));
  ASSERT_EQ(postedNamed(NotificationName::pinProtectionOff).size(), 1u);
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

TEST_F(PinOff, anUndecodableRemovalReplyChangesNothing) {
  defaults().setBool(PreferenceKey::isPinSeted, true);
  // With status as its single field the reply does not decode, so the flag, the alerts and the
  // sheet must stay as they were.
  server().queueReply("removepin", DevServer::Reply::json(200, {{"status", true}}));
  click(*sheet, "btnDisablePin");
  ASSERT_TRUE(waitForRequests("removepin"));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

TEST_F(PinOff, changePinReplacesThisSheet) {
  click(*sheet, "btnChangePin");
  // The cast gives null for any other controller type, and the ASSERT then stops the test before
  // change is dereferenced.
  auto change = std::dynamic_pointer_cast<ChangePin>(sheet->tempWindow);
  ASSERT_TRUE(change);
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{change->window()});
  EXPECT_EQ(change->mainWindow, window);
  EXPECT_FALSE(sheet->window()->isVisible());
}

}  // namespace
