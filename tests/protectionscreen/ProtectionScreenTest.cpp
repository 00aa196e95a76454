// The protection screen: switching the filtering DNS, the PIN gate, the PIN set-up button, the
// notifications it follows and its language-dependent widths.

#include "ProtectionScreenFixture.h"
#include "app/SidebarViewController.h"
#include "pin/PendingPinAction.h"
#include "pin/PinProtectionWC.h"
#include "pin/VerifyPin.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "service/CommonWS.h"

#include <QPushButton>

namespace {

using protection_testing::containsInOrder;
using protection_testing::networksetupCalls;
using protection_testing::printedLines;

// Compares the word, the line and the image together, so a screen that was only partly updated
// matches neither showsOn nor showsOff.
bool shows(const ProtectionViewController& screen, const QString& word, const QString& line,
           const QString& image) {
  return screen.OnOffLbl->text() == word && screen.BlockerLbl->text() == line &&
         screen.stateImageName() == image;
}

bool showsOn(const ProtectionViewController& screen) {
  return screen.protection == ProtectionViewController::Protection::on &&
         shows(screen, "ON", "Blocker Is On!", "protectionOn");
}

bool showsOff(const ProtectionViewController& screen) {
  return screen.protection == ProtectionViewController::Protection::off &&
         shows(screen, "OFF", "Tap to Turn on a blocker", "protectionOff");
}

TEST_F(ProtectionScreenTest, turningOnFiltersEveryServiceRecordsTheWishAndSyncs) {
  // The PIN gate never guards turning protection on.
  launch();
  // Set after the launch and while protection is off, so the missing sheet checked further down
  // shows that the gate was passed over, not that it was disabled.
  defaults().setBool(PreferenceKey::isPinEnable, true);
  EXPECT_TRUE(showsOff(*screen));
  pendingPinAction = PendingPinAction::none;

  screen->btnProtectionOnOff->click();
  // The click records this action at once and in either direction, even here where it is about to
  // turn protection on. The variable is global, hence the reset to `none` before the click.
  EXPECT_EQ(pendingPinAction, PendingPinAction::protectionOff);
  // The switch waits for the button's event to end.
  EXPECT_TRUE(env.mac.dnsServers("Wi-Fi").isEmpty());
  ASSERT_TRUE(waitUntil([&] { return showsOn(*screen); }));

  for (const auto& s : env.mac.services()) EXPECT_EQ(s.dnsServers, QStringList{filter()});
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
  EXPECT_EQ(window->attachedSheet(), nullptr);
  // launch() emptied the server's request list, so a sync-url request found now was caused by this
  // switch. It may arrive after the screen has changed, so it is waited for.
  EXPECT_TRUE(waitUntil([&] { return !server().requestsTo("sync-url").empty(); }));
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(ProtectionScreenTest, turningOffWithoutThePinGateClearsEveryService) {
  launch({{PreferenceKey::dnsLastStatus, true}});  // launch puts the filter in place
  ASSERT_TRUE(showsOn(*screen));

  screen->btnProtectionOnOff->click();
  ASSERT_TRUE(waitUntil([&] { return showsOff(*screen); }));
  for (const auto& s : env.mac.services())
    EXPECT_TRUE(s.dnsServers.isEmpty()) << s.name.toStdString();
  // The stored wish has to change along with the servers: a launch that finds it true puts the
  // filter back.
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
}

TEST_F(ProtectionScreenTest, withThePinGateOnTurningOffWaitsForThePinCheck) {
  launch({{PreferenceKey::dnsLastStatus, true}});
  ASSERT_TRUE(showsOn(*screen));
  defaults().setBool(PreferenceKey::isPinEnable, true);

  screen->btnProtectionOnOff->click();
  ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() != nullptr; }));
  EXPECT_EQ(window->attachedSheet(), screen->verifyPinWC->window());
  EXPECT_EQ(pendingPinAction, PendingPinAction::protectionOff);
  EXPECT_TRUE(showsOn(*screen));
  // The call list was cleared at the end of launch(), so a -setdnsservers entry could only come
  // from the click. Calls that merely read the servers are allowed.
  EXPECT_TRUE(networksetupCalls(env.mac).filter("-setdnsservers").isEmpty());
  EXPECT_EQ(env.mac.dnsServers("Wi-Fi"), QStringList{filter()});

  // The PIN check reports protection off once it turned it off.
  platform::NotificationCenter::defaultCenter().post(NotificationName::dnsState, false);
  // The test never clears the servers, so the screen has to take its new state from the
  // notification instead of reading the servers again.
  EXPECT_TRUE(showsOff(*screen));
}

TEST_F(ProtectionScreenTest, aRefusedSwitchShowsTheAdminAlertThenLogsAndChangesNothing) {
  launch();
  ASSERT_TRUE(env.mac.setRefusing("Wi-Fi"));
  // The answerer prints a marker when the alert is answered, which lets the captured output show
  // that the failure is logged after the alert has closed and not before.
  platform::Alert::setTestAnswerer([](const platform::Alert&) {
    diagnostics::line("<alert closed>");
    return 0;
  });
  // The wait belongs inside the captured block because the switch runs only after the click's
  // event has ended; capturing the click alone would miss its output.
  const QStringList printed = printedLines([&] {
    screen->btnProtectionOnOff->click();
    waitUntil([&] { return !platform::Alert::history().isEmpty(); });
  });
  EXPECT_TRUE(alertSaid("Ooops", "Requires admin privileges"));
  EXPECT_TRUE(containsInOrder(printed, {"<alert closed>", "found error in starting protaction"}));
  EXPECT_TRUE(showsOff(*screen));
  // Checks that nothing was stored at all. Reading the key as a bool could not tell a missing wish
  // from a recorded false.
  EXPECT_FALSE(defaults().object(PreferenceKey::dnsLastStatus).isValid());
}

// The screen shows the fact at each appearance, but however it is left, the wish stays as the
// person set it: a filter changed from outside is put back at the next check.
TEST_F(ProtectionScreenTest, eachAppearanceShowsTheFactAndLeavingNeverChangesTheWish) {
  launch({{PreferenceKey::dnsLastStatus, true}});
  ASSERT_TRUE(showsOn(*screen));
  const auto sidebar = homeScreenSidebar(window);
  ASSERT_TRUE(sidebar);
  const auto checkPutsTheFilterBack = [&] {
    EXPECT_TRUE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
    EXPECT_TRUE(storedPreferences().value(PreferenceKey::dnsLastStatus).toBool());
    service->app.delegate()->keepDNSON();
    for (const auto& s : env.mac.services())
      EXPECT_EQ(s.dnsServers, QStringList{filter()}) << s.name.toStdString();
  };

  // Someone changes the Wi-Fi servers behind the application's back; the window is closed and
  // shown again, then closed.
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {"8.8.8.8"}));
  window->orderOut();
  window->orderFront();
  EXPECT_TRUE(showsOff(*screen));
  window->orderOut();
  checkPutsTheFilterBack();
  window->orderFront();
  EXPECT_TRUE(showsOn(*screen));

  // Again, and the screen is left for another sidebar option.
  ASSERT_TRUE(env.mac.setDnsServers("Wi-Fi", {"8.8.8.8", filter()}));
  sidebar->optionButton(2)->click();
  sidebar->optionButton(1)->click();
  const auto shown = sidebar->protectionVC;
  ASSERT_TRUE(shown && shown->isAppeared());
  EXPECT_TRUE(showsOff(*shown));
  sidebar->optionButton(2)->click();
  ASSERT_FALSE(shown->isAppeared());
  checkPutsTheFilterBack();

  // Nor does leaving raise a wish that is off.
  defaults().setBool(PreferenceKey::dnsLastStatus, false);
  sidebar->optionButton(1)->click();
  EXPECT_TRUE(showsOn(*shown));
  window->orderOut();
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::dnsLastStatus));
}

TEST_F(ProtectionScreenTest, followsThePinStateAndTheProtectionStateItIsTold) {
  launch();
  auto& center = platform::NotificationCenter::defaultCenter();
  struct Case {
    // The order of the cases matters, because an object that is not a number keeps the box as the
    // case before left it: the text "1" follows 0 and finds it shown, while the empty value
    // follows 1.0 and finds it hidden. The number 2 does count, and shows the box.
    QVariant object;
    bool boxHidden;
    std::optional<bool> pinEnabled;  // none: not this screen's to write
  };
  // A notification without a number leaves the box as it was; only numbers equal to 1 hide it.
  for (const Case& c :
       {Case{true, true, true}, Case{false, false, false}, Case{1, true, true},
        Case{0, false, false}, Case{QStringLiteral("1"), false, std::nullopt},
        Case{2, false, false}, Case{1.0, true, true}, Case{QVariant(), true, std::nullopt}}) {
    center.post(NotificationName::pinProtectionOff, c.object);
    EXPECT_EQ(screen->boxSetupPin->isHidden(), c.boxHidden) << c.object.toString().toStdString();
    if (c.pinEnabled) {
      EXPECT_EQ(defaults().boolForKey(PreferenceKey::isPinEnable), *c.pinEnabled);
    }
  }

  center.post(NotificationName::dnsState, true);
  EXPECT_TRUE(showsOn(*screen));
  for (const QVariant& other : {QVariant(false), QVariant(QStringLiteral("true")), QVariant()}) {
    // Goes back to ON before each value, so that the OFF below comes from that value and is not
    // left over from the previous pass. Unlike the PIN notification, a text or an empty value is
    // not ignored here but means off.
    center.post(NotificationName::dnsState, true);
    center.post(NotificationName::dnsState, other);
    EXPECT_TRUE(showsOff(*screen)) << other.toString().toStdString();
  }
}

TEST_F(ProtectionScreenTest, setUpPinOpensTheSetUpSheetWhenTheAccountHasNoPin) {
  launch();
  screen->btnSetupPin->click();
  ASSERT_TRUE(waitUntil([&] { return window->attachedSheet() != nullptr; }));
  EXPECT_EQ(window->attachedSheet(), screen->windowController->window());
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(ProtectionScreenTest, setUpPinWhenAPinIsSetSaysSoAndSwitchesThePinGateOn) {
  launch();
  // Has to follow launch(), which creates the server that the account is added to. The PIN is
  // found only with all three in place: the token in the keychain, the PIN on the account and this
  // device bound to it.
  signIn();
  ASSERT_TRUE(server().setPin("ada@example.org", "123456"));
  ASSERT_TRUE(server().bindDevice("ada@example.org", *CommonWS::shared().platformUniqueID()));
  // The box has to be visible beforehand, or finding it hidden at the end would prove nothing
  // about the click.
  ASSERT_FALSE(screen->boxSetupPin->isHidden());

  screen->btnSetupPin->click();
  ASSERT_TRUE(waitUntil([&] { return !platform::Alert::history().isEmpty(); }));
  EXPECT_TRUE(alertSaid("Ooops", "Pin already set"));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinEnable));
  EXPECT_TRUE(screen->boxSetupPin->isHidden());
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

TEST_F(ProtectionScreenTest, setUpPinDoesNothingWhenTheSyncFails) {
  launch();
  // The status is 200 but the body is not JSON, so the sync fails on its content and not on its
  // status. The reply stays in force until clearReplies().
  server().setStickyReply("sync-url", DevServer::Reply::notJson(200));
  screen->btnSetupPin->click();
  ASSERT_TRUE(waitUntil([&] { return !server().requestsTo("sync-url").empty(); }));
  // The request has only reached the server at this point. Without time for the reply to be
  // handled, the checks for no sheet and no alert would pass before anything could have happened.
  QTest::qWait(200);
  server().clearReplies();
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST_F(ProtectionScreenTest, widthsFollowTheStoredLanguageExactly) {
  launch();
  struct Case {
    std::optional<QString> language;
    qreal uninstall;
    qreal setupPin;
  };
  for (const Case& c : {Case{"fr", 210, 313}, Case{"en", 196, 203}, Case{"de", 196, 203},
                        Case{"FR", 196, 203}, Case{std::nullopt, 50, 60}}) {
    // 50 and 60 match no language's widths, so a pass that leaves them untouched can be told
    // apart. With no language stored they stay; "FR" gets 196 and 203 like "en", since only the
    // exact text "fr" selects 210 and 313.
    screen->uninstallBoxWidthCons->setConstant(50);
    screen->setupPinProtectionWidthCons->setConstant(60);
    if (c.language) {
      defaults().setObject(PreferenceKey::currentLanguage, *c.language);
    } else {
      defaults().removeObject(PreferenceKey::currentLanguage);
    }
    screen->applyLocalizedTexts();
    // The widths follow on the main queue.
    EXPECT_EQ(screen->uninstallBoxWidthCons->constant(), 50);
    // Runs the event loop briefly so that the queued width change is carried out; until then the
    // old constant still stands.
    QTest::qWait(1);
    EXPECT_EQ(screen->uninstallBoxWidthCons->constant(), c.uninstall);
    EXPECT_EQ(screen->setupPinProtectionWidthCons->constant(), c.setupPin);
    // The constraint's constant also has to reach the widget, whose maximum width is a whole
    // number, hence the rounding.
    EXPECT_EQ(screen->uninstallBoxWidthCons->item()->maximumWidth(), qRound(c.uninstall));
  }
  // The last pass removed the stored language, so these are the texts shown when none is chosen.
  EXPECT_EQ(screen->btnSetupPin->text(), "Setup Pin Protection");
  EXPECT_EQ(screen->lblLive24->text(), "Live Chat 24/7");
  EXPECT_EQ(screen->lblUninstall->text(), "Uninstall App");
}

}  // namespace
