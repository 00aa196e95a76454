// The PIN gate of the real home screen, driven as a user drives it: each protected action waits
// for the PIN and only the right PIN carries it out (an application taken off the block list, a
// website unblocked, a sign-out).

#include "PinFixture.h"

#include "app/CommmonFunction.h"
#include "app/SidebarViewController.h"
#include "blocking/BlackListWebsitesViewController.h"
#include "blocking/HomeScreenFixture.h"
#include "blocking/WebsiteTableCell.h"
#include "pin/PendingPinAction.h"
#include "pin/VerifyPin.h"
#include "platform/SplitViewController.h"

using namespace pin_testing;
using blocking_testing::storedBlockedIdentifiers;
using blocking_testing::storedBlockList;
using blocking_testing::switchFor;

namespace {

class HomeWithPin : public PinTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(env.mac.installApplication("Safari.app", "com.apple.Safari").isEmpty());
    // The account gets its PIN once the home screen is shown, so the launch does not ask it.
    start({{PreferenceKey::isLogin, true},
           {PreferenceKey::dnsLastStatus, true},
           {PreferenceKey::blockedAppDetails, QStringList{"Safari"}}},
          true, false);
    ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
    ASSERT_TRUE(server().setPin(email, thePin, 24));
    defaults().setBool(PreferenceKey::isPinSeted, true);
    defaults().setBool(PreferenceKey::isPinEnable, true);
    const auto home =
        std::dynamic_pointer_cast<platform::SplitViewController>(window->contentViewController());
    ASSERT_TRUE(home);
    sidebar = std::dynamic_pointer_cast<SidebarViewController>(
        home->splitViewItems().at(0)->viewController);
    ASSERT_TRUE(sidebar);
    platform::Alert::clearHistory();
  }

  // Types the PIN into the gate attached to the main window, presses Verify and waits for the
  // reply to be handled.
  void verifyWith(VerifyPin& gate, const QString& pin) {
    ASSERT_EQ(window->attachedSheet(), gate.window());
    const size_t before = server().requestsTo("checkPin").size();
    gate.pinTF->clear();
    QTest::keyClicks(gate.pinTF, pin);
    click(gate, "btnVerify");
    ASSERT_TRUE(waitForRequests("checkPin", before + 1));
  }

  bool protectionKept() {
    return defaults().boolForKey(PreferenceKey::dnsLastStatus) &&
           storedBlockList() == QStringList{"Safari"};
  }

  std::shared_ptr<SidebarViewController> sidebar;
};

TEST_F(HomeWithPin, anApplicationLeavesTheBlockListOnlyWithTheRightPin) {
  sidebar->optionButton(2)->click();
  const auto screen = sidebar->blockAppsVC;
  ASSERT_TRUE(screen);
  QAbstractButton* safari = switchFor(*screen, "Safari");
  ASSERT_NE(safari, nullptr);
  ASSERT_TRUE(safari->isChecked());
  safari->click();
  VerifyPin& gate = *screen->verifyPinWC;

  verifyWith(gate, "999999");
  EXPECT_TRUE(alertSaid("Ooops", "Please enter a valid otp."));
  EXPECT_EQ(storedBlockList(), QStringList{"Safari"});
  // The listing at start kept its identifier beside its name.
  EXPECT_EQ(storedBlockedIdentifiers(), QStringList{"com.apple.Safari"});

  verifyWith(gate, thePin);
  EXPECT_EQ(storedBlockList(), QStringList{});
  EXPECT_EQ(storedBlockedIdentifiers(), QStringList{});
  EXPECT_FALSE(safari->isChecked());
  EXPECT_FALSE(window->sheets().contains(gate.window()));
}

TEST_F(HomeWithPin, aWebsiteIsUnblockedAndItsRowRemovedOnlyWithTheRightPin) {
  ASSERT_TRUE(server().addBlockedWebsite(email, "casino.example"));
  sidebar->optionButton(3)->click();
  const auto screen = sidebar->blackListWebsiteVC;
  ASSERT_TRUE(screen);
  QTableWidget* table = screen->blackListWebsiteTableView;
  ASSERT_TRUE(waitUntil([&] { return table->rowCount() == 1; }));
  auto* cell = qobject_cast<WebsiteTableCell*>(table->cellWidget(0, 0));
  ASSERT_NE(cell, nullptr);
  cell->websiteCheckBox->click();
  VerifyPin& gate = *screen->verifyPinWC;

  verifyWith(gate, "999999");
  EXPECT_TRUE(server().requestsTo("unblockwesitebyuser").empty());

  verifyWith(gate, thePin);
  ASSERT_TRUE(waitForRequests("unblockwesitebyuser"));
  EXPECT_TRUE(server().blockedWebsites(email).isEmpty());
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_FALSE(window->sheets().contains(gate.window()));
}

// Confirms the sign-out alert; the sign-out then waits for the PIN.
class SignOutWithPin : public HomeWithPin {
 protected:
  void signOut() {
    platform::Alert::setTestAnswerer([](const platform::Alert&) { return 0; });
    sidebar->optionButton(6)->click();
    ASSERT_TRUE(sidebar->signOutGate);
    EXPECT_EQ(pendingPinAction, PendingPinAction::signOut);
  }
};

class SignOutLeft : public SignOutWithPin, public ::testing::WithParamInterface<bool> {};

// Without the PIN the next account never comes: the user stays signed in and protected.
TEST_P(SignOutLeft, keepsTheUserSignedInAndTheProtectionInPlace) {
  signOut();
  VerifyPin& gate = *sidebar->signOutGate;
  ASSERT_EQ(window->attachedSheet(), gate.window());
  verifyWith(gate, "999999");
  if (GetParam())
    closeByFrame(gate.window());
  else
    click(gate, "btnCancel");
  EXPECT_EQ(window->attachedSheet(), nullptr);
  QTest::qWait(1800);  // a launch screen would have routed to the sign-in sheet by now
  EXPECT_TRUE(server().requestsTo("logout").empty());
  EXPECT_EQ(mainContentClass(window), "SplitViewController");
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  EXPECT_TRUE(protectionKept());
}

INSTANTIATE_TEST_SUITE_P(By, SignOutLeft, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "frame" : "cancel"; });

TEST_F(SignOutWithPin, theRightPinSignsOut) {
  signOut();
  verifyWith(*sidebar->signOutGate, thePin);
  ASSERT_TRUE(waitForRequests("logout"));
  ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "ViewController"; }));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLoggedOut));
  EXPECT_TRUE(
      waitUntil([&] { return logInSheet && window->attachedSheet() == logInSheet->window(); }));
}

}  // namespace
