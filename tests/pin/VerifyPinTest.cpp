/*
 * Tests the PIN gate, the sheet that asks for the PIN before a guarded action. The caller stores
 * the action in the global pendingPinAction; once the service accepts the PIN, the gate carries
 * that action out, and each one has its own rules for closing the sheet and for the attempt
 * counter. Cancelling sets the action back to none and, for some actions, posts the state that
 * puts the waiting control back. The tests set the action, press a button and compare requests,
 * alerts, notifications and stored flags.
 */
#include "PinFixture.h"

#include "blocking/BlackListWebsitesViewController.h"
#include "blocking/BlockAppsViewController.h"
#include "common/Configuration.h"
#include "pin/PendingPinAction.h"
#include "pin/RetrivePinPage.h"
#include "pin/VerifyPin.h"
#include "platform/ProcessExit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

using namespace pin_testing;
using protection_testing::containsInOrder;
using protection_testing::printedLines;

namespace {

// Presents the gate with nothing pending; each test sets the action it needs before it verifies.
class Gate : public PinTest {
 protected:
  void SetUp() override {
    start();
    gate = std::make_shared<VerifyPin>(QStringLiteral("VerifyPin"));
    present(*gate);
  }
  // The exit handlers installed by the tests refer to their local variables, so they must be
  // removed before the next test.
  void TearDown() override { platform::setExitHandlerForTesting({}); }

  // Types the PIN, presses Verify and waits for the reply to be handled.
  void verifyWith(const QString& pin) {
    const size_t before = server().requestsTo("checkPin").size();
    // A refused PIN stays in the field, so without clearing it the next digits would be added to
    // the old ones.
    gate->pinTF->clear();
    QTest::keyClicks(gate->pinTF, pin);
    click(*gate, "btnVerify");
    ASSERT_TRUE(waitForRequests("checkPin", before + 1));
  }

  // Looks through all the sheets of the window, not just the attached one, so the gate also counts
  // as shown beneath another sheet.
  bool gateShown() const { return window->sheets().contains(gate->window()); }

  // Puts the filter address on every network service of the test Mac, which is the state in which
  // protection is on.
  void filterEveryService() {
    const QString filter = Configuration::shared().filterDNSAddress;
    for (const auto& s : env.mac.services()) ASSERT_TRUE(env.mac.setDnsServers(s.name, {filter}));
  }
  // True if even one service still has the filter, so a false result means that it is gone from
  // all of them.
  bool anyServiceFiltered() {
    const QString filter = Configuration::shared().filterDNSAddress;
    for (const auto& s : env.mac.services())
      if (s.dnsServers.contains(filter)) return true;
    return false;
  }

  std::shared_ptr<VerifyPin> gate;
};

TEST_F(Gate, countsRefusedAttemptsAndStartsAgainWhenThePinIsLocked) {
  // Loading the gate raised the absent counter to 1.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 1);
  EXPECT_EQ(gate->pinTF->placeholderText(), "Enter pin");
  EXPECT_EQ(gate->btnRetrieveMyPinCode->text(), "Retrieve my pin code by e-mail");

  verifyWith("111111");
  // The request carries the count before the refusal, and the counter moves when the reply is
  // handled: 1 is sent and 2 is stored.
  EXPECT_EQ(lastField("checkPin", "attempt"), "1");
  EXPECT_EQ(lastField("checkPin", "pin"), "111111");
  EXPECT_EQ(lastField("checkPin", "user_id"), QString::number(account.id));
  EXPECT_TRUE(alertSaid("Ooops", "Please enter a valid otp."));
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
  EXPECT_TRUE(gateShown());
  EXPECT_EQ(gate->pinTF->text(), "111111");

  verifyWith("222222");
  EXPECT_EQ(lastField("checkPin", "attempt"), "2");
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 3);

  // The third wrong PIN locks it on the service.
  verifyWith("333333");
  EXPECT_EQ(lastField("checkPin", "attempt"), "3");
  EXPECT_TRUE(alertSaid("Ooops", "Your pin has been bloked."));
  // The count of 3 meets the lock message and starts again at 1, as the counter rules prescribe
  // from 3 upwards.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 1);
  EXPECT_TRUE(gateShown());
}

TEST_F(Gate, anEmptyPinIsSentAsItIs) {
  // The gate does not check the PIN itself: an empty field still makes a request, and the service
  // decides.
  click(*gate, "btnVerify");
  ASSERT_TRUE(waitForRequests("checkPin"));
  EXPECT_EQ(lastField("checkPin", "pin"), "");
}

TEST_F(Gate, anUndecodableReplyLeavesTheCounterAndTellsThePinState) {
  pendingPinAction = PendingPinAction::disablePin;
  defaults().setBool(PreferenceKey::isPinSeted, true);
  // Starts at 2, so that neither counting up nor a reset to 1 could go unnoticed.
  defaults().setInteger(PreferenceKey::attemp, 2);
  server().queueReply("checkPin", DevServer::Reply::json(200, {{"status", true}}));
  verifyWith(thePin);
  EXPECT_TRUE(alertSaid("Ooops", "Error in pin verify"));
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
  ASSERT_EQ(postedNamed(NotificationName::pinProtectionOff).size(), 1u);
  // The stored flag is posted, true here, because the PIN is still set and the waiting control
  // must show that.
  EXPECT_EQ(postedNamed(NotificationName::pinProtectionOff)[0].object, QVariant(true));
  EXPECT_TRUE(gateShown());
}

TEST_F(Gate, anAcceptedPinWithNothingPendingLeavesTheSheetOpen) {
  verifyWith(thePin);
  // With no action to carry out there is nothing that closes the sheet.
  EXPECT_TRUE(gateShown());
  EXPECT_TRUE(posted.empty());
}

TEST_F(Gate, turnsProtectionOffAfterTheRightPin) {
  pendingPinAction = PendingPinAction::protectionOff;
  filterEveryService();
  defaults().setBool(PreferenceKey::dnsLastStatus, true);
  defaults().setInteger(PreferenceKey::attemp, 2);
  verifyWith(thePin);
  EXPECT_FALSE(anyServiceFiltered());
  // The remembered state is cleared along with the filter, and the notification below tells the
  // rest of the application.
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
  ASSERT_EQ(postedNamed(NotificationName::dnsState).size(), 1u);
  EXPECT_EQ(postedNamed(NotificationName::dnsState)[0].object, QVariant(false));
  EXPECT_FALSE(gateShown());
  EXPECT_EQ(gate->pinTF->text(), "");
  // Turning protection off leaves the counter alone, unlike the uninstall, which sets it back to
  // 1.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
  // Success does not reset the action; Cancel does.
  EXPECT_EQ(pendingPinAction, PendingPinAction::protectionOff);
}

TEST_F(Gate, saysSoWhenTheSystemKeepsTheFilter) {
  pendingPinAction = PendingPinAction::protectionOff;
  filterEveryService();
  // One refusing service is enough to make the whole step count as failed.
  ASSERT_TRUE(env.mac.setRefusing("Wi-Fi"));
  defaults().setBool(PreferenceKey::dnsLastStatus, true);
  const QStringList lines = printedLines([&] { verifyWith(thePin); });
  EXPECT_TRUE(alertSaid("Ooops", "Requires admin privileges"));
  EXPECT_TRUE(lines.contains("found error in close protaction"));
  // The flag stays true and no state is posted, since the filter could not be removed everywhere.
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
  EXPECT_TRUE(postedNamed(NotificationName::dnsState).empty());
  // The gate closes even so: the PIN was right, and the alert reports the failure.
  EXPECT_FALSE(gateShown());
}

TEST_F(Gate, uninstallsSignsOutAndEndsTheProcess) {
  std::optional<int> exitStatus;
  // Records the status in place of ending the process, which would take the test run with it.
  platform::setExitHandlerForTesting([&](int status) { exitStatus = status; });
  const QString bundle = env.mac.applicationsPath() + "/TREVLIN.app";
  // The uninstall needs a real bundle on disk, so that its removal can be checked below.
  ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/MacOS"));
  filterEveryService();
  defaults().setBool(PreferenceKey::isLogin, true);
  defaults().setBool(PreferenceKey::dnsLastStatus, true);
  defaults().setInteger(PreferenceKey::attemp, 2);
  pendingPinAction = PendingPinAction::uninstallApp;

  const QStringList lines = printedLines([&] {
    verifyWith(thePin);
    // The wait belongs inside the capture: signing out and ending come after the PIN's reply, and
    // their lines would otherwise be missed.
    ASSERT_TRUE(waitUntil([&] { return exitStatus.has_value(); }));
  });
  // The order matters: the bundle is removed first, and the sign-out is reported after that has
  // succeeded.
  EXPECT_TRUE(containsInOrder(
      lines, {"Unistall App", "Result - ", "Unistall Success", "Logout success in uninstall"}));
  EXPECT_FALSE(QFileInfo::exists(bundle));
  EXPECT_FALSE(anyServiceFiltered());
  EXPECT_EQ(server().requestsTo("logout").size(), 1u);
  EXPECT_EQ(exitStatus, 0);
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
  ASSERT_EQ(postedNamed(NotificationName::dnsState).size(), 1u);
  // Unlike the other actions tested here with a counter of 2, an uninstall sets it back to 1.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 1);
  EXPECT_FALSE(gateShown());
  EXPECT_FALSE(gate->window()->isVisible());
}

TEST_F(Gate, aFailedRemovalKeepsEverythingButClosesTheGate) {
  std::optional<int> exitStatus;
  platform::setExitHandlerForTesting([&](int status) { exitStatus = status; });
  const QString bundle = env.mac.applicationsPath() + "/TREVLIN.app";
  ASSERT_TRUE(QDir().mkpath(bundle));
  // The Mac's rm refusing a bundle the user may not remove (this host runs tests as root).
  QFile rm(env.mac.toolsDir() + "/rm");
  ASSERT_TRUE(rm.open(QIODevice::WriteOnly));
  // Prints a refusal and exits with 1 without deleting anything. $2 is the second argument, so the
  // message names the path when one option word comes before it.
  rm.write("#!/bin/sh\necho \"rm: $2: Permission denied\"\nexit 1\n");
  rm.close();
  rm.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  filterEveryService();
  defaults().setBool(PreferenceKey::isLogin, true);
  defaults().setBool(PreferenceKey::dnsLastStatus, true);
  defaults().setInteger(PreferenceKey::attemp, 3);
  pendingPinAction = PendingPinAction::uninstallApp;

  const QStringList lines = printedLines([&] { verifyWith(thePin); });
  EXPECT_TRUE(containsInOrder(lines, {"Unistall App", "Result - rm: *"}));
  EXPECT_FALSE(lines.contains("Unistall Success"));
  EXPECT_TRUE(QFileInfo::exists(bundle));
  // The removal is the first step, so its failure leaves the filter, the session and the process
  // as they were.
  EXPECT_TRUE(anyServiceFiltered());
  EXPECT_TRUE(server().requestsTo("logout").empty());
  EXPECT_FALSE(exitStatus.has_value());
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  // The counter goes from 3 to 1 even though the uninstall failed.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 1);
  EXPECT_FALSE(gateShown());
}

TEST_F(Gate, removesThePinAndSaysWhatTheServiceAnswered) {
  pendingPinAction = PendingPinAction::disablePin;
  defaults().setBool(PreferenceKey::isPinSeted, true);
  defaults().setInteger(PreferenceKey::attemp, 2);
  verifyWith(thePin);
  // The removal is a second request, sent after checkPin has been answered, so it needs a wait of
  // its own.
  ASSERT_TRUE(waitForRequests("removepin"));
  // The request carries no form fields.
  EXPECT_TRUE(server().requestsTo("removepin").back().form.isEmpty());
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(alertSaid("Pin removed successfully.", ""));
  ASSERT_EQ(postedNamed(NotificationName::pinProtectionOff).size(), 1u);
  // The posted state is false because the flag has been cleared, and the switch that listens for
  // it goes off.
  EXPECT_EQ(postedNamed(NotificationName::pinProtectionOff)[0].object, QVariant(false));
  EXPECT_FALSE(gateShown());
  EXPECT_EQ(gate->pinTF->text(), "");
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
}

TEST_F(Gate, aRefusedRemovalStillClearsThePinState) {
  pendingPinAction = PendingPinAction::disablePin;
  defaults().setBool(PreferenceKey::isPinSeted, true);
  // The reply is complete but refuses. The gate still clears the flag and closes, and shows the
  // service's message as the alert's title.
  server().queueReply("removepin",
                      DevServer::Reply::json(200, {{"status", false},
                                                   {"code", 200},
                                                   {"msg", "Pin is not set."},
                                                   {"version", "1.0"},
                                                   {"data", nlohmann::json::array()}}));
  verifyWith(thePin);
  ASSERT_TRUE(waitForRequests("removepin"));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(alertSaid("Pin is not set.", ""));
  EXPECT_FALSE(gateShown());
}

TEST_F(Gate, anUndecodableRemovalReplyChangesNothing) {
  pendingPinAction = PendingPinAction::disablePin;
  defaults().setBool(PreferenceKey::isPinSeted, true);
  // This reply cannot be decoded, unlike the refusal above, so the flag stays, no alert appears
  // and the sheet remains open.
  server().queueReply("removepin", DevServer::Reply::json(200, {{"status", true}}));
  verifyWith(thePin);
  ASSERT_TRUE(waitForRequests("removepin"));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_TRUE(gateShown());
}

// Checks the gate's side alone: with an application screen attached and unblockApp pending, a
// right PIN hides the sheet and empties its field.
TEST_F(Gate, unblocksTheWaitingApplication) {
  auto screen = std::make_shared<BlockAppsViewController>();
  gate->blockAppsViewController = screen;
  pendingPinAction = PendingPinAction::unblockApp;
  verifyWith(thePin);
  EXPECT_FALSE(gateShown());
  EXPECT_FALSE(gate->window()->isVisible());
  EXPECT_EQ(gate->pinTF->text(), "");
  gate->blockAppsViewController.reset();
}

// Adds a website screen that waits for an unblock. Each test chooses domainID, which decides
// whether a request is sent and how the service answers.
class GateOnWebsites : public Gate {
 protected:
  void SetUp() override {
    // Must come first, because it creates the gate that the next lines fill in.
    Gate::SetUp();
    screen = std::make_shared<BlackListWebsitesViewController>();
    gate->blackListWebsitesViewController = screen;
    // Gives the screen a checkbox owned by the fixture, so it need not load a window of its own
    // for this.
    screen->websiteCheckbox = &checkBox;
    pendingPinAction = PendingPinAction::unblockWebsite;
  }
  std::shared_ptr<BlackListWebsitesViewController> screen;
  QCheckBox checkBox;
};

TEST_F(GateOnWebsites, unblocksTheWaitingWebsite) {
  const auto id = server().addBlockedWebsite(email, "casino.example");
  ASSERT_TRUE(id);
  // The identifier comes from the service's record, so the request below names a website that
  // really is blocked.
  screen->domainID = *id;
  verifyWith(thePin);
  ASSERT_TRUE(waitForRequests("unblockwesitebyuser"));
  EXPECT_EQ(lastField("unblockwesitebyuser", "domain_id"), QString::number(*id));
  EXPECT_TRUE(server().blockedWebsites(email).isEmpty());
  EXPECT_FALSE(gateShown());
  EXPECT_EQ(gate->pinTF->text(), "");
}

TEST_F(GateOnWebsites, aRefusedUnblockKeepsTheSheet) {
  // An identifier that no website has, so the service itself refuses the unblock.
  screen->domainID = 987654;
  verifyWith(thePin);
  ASSERT_TRUE(waitForRequests("unblockwesitebyuser"));
  EXPECT_TRUE(alertSaid("Ooops", "Website not found."));
  // The PIN was right but the website is still blocked, so the gate stays open.
  EXPECT_TRUE(gateShown());
}

TEST_F(GateOnWebsites, withoutAWaitingWebsiteNothingIsSent) {
  // domainID is left as the screen created it, which counts as no website waiting.
  verifyWith(thePin);
  EXPECT_TRUE(server().requestsTo("unblockwesitebyuser").empty());
  EXPECT_TRUE(gateShown());
}

TEST_F(GateOnWebsites, anUndecodableUnblockReplyIsOnlyLogged) {
  screen->domainID = 5;
  server().queueReply("unblockwesitebyuser", DevServer::Reply::json(200, {{"status", true}}));
  // The second wait is inside the capture because the error line is printed when the unblock reply
  // is handled, after the one for checkPin.
  const QStringList lines = printedLines([&] {
    verifyWith(thePin);
    ASSERT_TRUE(waitForRequests("unblockwesitebyuser"));
  });
  EXPECT_TRUE(lines.contains("========= Error decoding model response ============"));
  // The failed decoding shows in the log alone; the user sees the gate stay open.
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_TRUE(gateShown());
}

// One pending action with the notification that cancelling it must post, if there is one, and the
// value that goes with it.
struct CancelCase {
  const char* name;
  PendingPinAction pending;
  QString notification;  // empty: nothing is posted
  bool value;
};

// Failure messages show the case by its name instead of its raw bytes.
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

// Each case by the Cancel button and by the frame's close button.
class GateCancel : public Gate,
                   public ::testing::WithParamInterface<std::tuple<CancelCase, bool>> {};

TEST_P(GateCancel, putsTheWaitingControlBack) {
  const CancelCase& c = std::get<0>(GetParam());
  pendingPinAction = c.pending;
  // Needed for the disablePin case, whose posted value is the stored PIN state.
  defaults().setBool(PreferenceKey::isPinSeted, true);
  defaults().setInteger(PreferenceKey::attemp, 2);
  // Typed so that the test can see the field emptied by the cancel.
  QTest::keyClicks(gate->pinTF, "482913");
  if (std::get<1>(GetParam()))
    closeByFrame(gate->window());
  else
    click(*gate, "btnCancel");
  if (c.notification.isEmpty()) {
    EXPECT_TRUE(posted.empty());
  } else {
    // Exactly one post: a second would switch the waiting control twice.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.notification);
    EXPECT_EQ(posted[0].object, QVariant(c.value));
  }
  EXPECT_FALSE(gateShown());
  EXPECT_FALSE(gate->window()->isVisible());
  EXPECT_EQ(gate->pinTF->text(), "");
  EXPECT_EQ(pendingPinAction, PendingPinAction::none);
  // Cancelling is not an attempt, so the count stays at 2 and no checkPin request is sent.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
  EXPECT_TRUE(server().requestsTo("checkPin").empty());

  // Shown again, a Verify without typing carries nothing out.
  present(*gate);
  click(*gate, "btnVerify");
  ASSERT_TRUE(waitForRequests("checkPin"));
  EXPECT_EQ(lastField("checkPin", "pin"), "");
  // The action was reset to none, so this Verify has nothing to carry out and the sheet remains.
  EXPECT_TRUE(gateShown());
}

// Combine pairs each of the seven actions with both ways of closing, which makes 14 tests.
INSTANTIATE_TEST_SUITE_P(
    Pending, GateCancel,
    ::testing::Combine(
        ::testing::Values(CancelCase{"none", PendingPinAction::none, {}, false},
                          CancelCase{"uninstallApp", PendingPinAction::uninstallApp, {}, false},
                          CancelCase{"protectionOff", PendingPinAction::protectionOff, {}, false},
                          CancelCase{"disablePin", PendingPinAction::disablePin,
                                     NotificationName::pinProtectionOff, true},
                          CancelCase{"unblockApp", PendingPinAction::unblockApp,
                                     NotificationName::blockAppSwitchState, true},
                          CancelCase{"unblockWebsite", PendingPinAction::unblockWebsite,
                                     NotificationName::blackListWebsiteState, true},
                          CancelCase{"signOut", PendingPinAction::signOut, {}, false}),
        ::testing::Bool()),
    [](const auto& p) {
      // The frame variant gets a suffix, since test names must be unique: disablePin and
      // disablePinByFrame.
      return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "ByFrame" : "");
    });

TEST_F(Gate, anAcceptedRetrievalBringsThePageWithoutBack) {
  // Set to true first, so that the check below proves that the gate itself clears it. Left true,
  // it would mark the request as coming from the PIN sheet at start.
  isFromVerifyPinOnStart = true;
  click(*gate, "btnRetrieveMyPinCode");
  ASSERT_TRUE(waitForRequests("retrievePin"));
  EXPECT_EQ(lastField("retrievePin", "user_id"), QString::number(account.id));
  EXPECT_FALSE(isFromVerifyPinOnStart);
  ASSERT_TRUE(gate->retrievePage->isWindowLoaded());
  EXPECT_TRUE(gate->retrievePage->window()->isVisible());
  // The page opens as a window of its own next to the gate, which stays attached, so it needs no
  // way back.
  EXPECT_FALSE(gate->retrievePage->window()->isSheet());
  EXPECT_TRUE(gate->retrievePage->btnBack->isHidden());
  EXPECT_TRUE(gateShown());
}

TEST_F(Gate, aRefusedRetrievalShowsTheServicesMessage) {
  // Registered again for 175200 hours, the PIN is one the service will not send by e-mail.
  ASSERT_TRUE(server().setPin(email, thePin, 175200));
  QTest::keyClicks(gate->pinTF, "12");
  click(*gate, "btnRetrieveMyPinCode");
  ASSERT_TRUE(waitForRequests("retrievePin"));
  EXPECT_TRUE(alertSaid("Ooops", "Your pin can only be retrieved through the live chat."));
  // The page's controller exists from the start, but its window must not be loaded for a refusal.
  EXPECT_FALSE(gate->retrievePage->isWindowLoaded());
  // The digits typed before the request are still there, so the user can carry on.
  EXPECT_EQ(gate->pinTF->text(), "12");
  EXPECT_TRUE(gateShown());
}

TEST_F(Gate, anUndecodableRetrievalIsOnlyLogged) {
  server().queueReply("retrievePin", DevServer::Reply::json(200, {{"status", true}}));
  const QStringList lines = printedLines([&] {
    click(*gate, "btnRetrieveMyPinCode");
    ASSERT_TRUE(waitForRequests("retrievePin"));
  });
  EXPECT_TRUE(lines.contains("========= Error decoding model response ============"));
  // As with the website unblock, an undecodable reply gives a log line and no alert.
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

}  // namespace
