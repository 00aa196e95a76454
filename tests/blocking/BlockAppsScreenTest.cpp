// The application block-list screen, opened through the real sidebar over a simulated Mac:
// what each switch stores, what it asks to quit, and the PIN check's two endings.

#include "HomeScreenFixture.h"

#include "common/Localization.h"
#include "pin/PendingPinAction.h"
#include "pin/VerifyPin.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>

namespace blocking_testing {
namespace {

using protection_testing::containsInOrder;
using protection_testing::printedLines;

// Clicks the switches of the block-list screen and compares three results that must agree: the
// switch, the stored names and identifiers, and the quit requests the simulated Mac received.
// open() launches the home screen, sets the PIN flag and then opens the screen through the
// sidebar, in that order. Blocking takes effect within the click. Unblocking under PIN protection
// only notes the switch and the wanted state, and the PIN check later applies them or puts the
// switch back.
class BlockAppsScreen : public ::testing::Test {
 protected:
  void open(const QVariantMap& preferences = {}, bool pinEnabled = false,
            const QList<InstalledApp>& apps = safariAndMail) {
    screenHome = std::make_unique<HomeScreen>(apps, preferences);
    ASSERT_TRUE(screenHome->launch());
    // The sidebar sets "isPinEnable" from "isPinSeted" each time it is shown.
    platform::UserDefaults::standard().setBool(PreferenceKey::isPinEnable, pinEnabled);
    screen = screenHome->openBlockApps();
    ASSERT_TRUE(screen);
    // One row for each installed application, whether blocked or not.
    ASSERT_EQ(screen->numberOfRowsInTableView(), apps.size());
    safari = switchFor(*screen, "Safari");
    ASSERT_NE(safari, nullptr);
  }

  // Counts from the start of the test and is never cleared, so each expectation lists all the
  // requests made so far.
  QStringList quits() { return screenHome->mac().quitRequests(); }

  std::unique_ptr<HomeScreen> screenHome;
  std::shared_ptr<BlockAppsViewController> screen;
  // Not owned: the switch belongs to its cell in the table, so the pointer holds only while the
  // row keeps that cell.
  QAbstractButton* safari = nullptr;
};

TEST_F(BlockAppsScreen, SwitchingOnBlocksAtOnceWithoutAPinCheckEvenWhenPinProtectionIsOn) {
  open({}, true);
  EXPECT_FALSE(safari->isChecked());
  // A global that an earlier test may have left set. Cleared here, so that the value found below
  // can only come from this click.
  pendingPinAction = PendingPinAction::none;

  const QStringList lines = printedLines([&] { safari->click(); });

  EXPECT_TRUE(safari->isChecked());
  EXPECT_EQ(screenHome->window->attachedSheet(), nullptr);
  EXPECT_EQ(storedBlockList(), QStringList{"Safari"});
  EXPECT_EQ(quits(), QStringList{"Safari"});
  // Set on switching on as well, although no PIN is asked for then.
  EXPECT_EQ(pendingPinAction, PendingPinAction::unblockApp);
  const int row = switchTag(safari);
  ASSERT_GE(row, 0);
  EXPECT_TRUE(screen->wholeData.at(row).state);
  // Built from the row's index, so a click in row 1 prints "Switch Tapped - 1". The line is
  // expected twice, before the row's details.
  const QString tapped = QStringLiteral("Switch Tapped - %1").arg(row);
  EXPECT_TRUE(containsInOrder(lines, {tapped, tapped, "ApplicationDetail(*"}));
}

TEST_F(BlockAppsScreen, SwitchingOffWithoutPinProtectionRemovesEveryCopyAndQuits) {
  // Safari is stored twice, on both sides of Mail. Removing only the first match would leave
  // ["Mail", "Safari"] and the application still blocked.
  open({{PreferenceKey::blockedAppDetails, QStringList{"Safari", "Mail", "Safari"}}});
  ASSERT_TRUE(safari->isChecked());
  ASSERT_TRUE(switchFor(*screen, "Mail")->isChecked());

  safari->click();

  EXPECT_FALSE(safari->isChecked());
  EXPECT_EQ(storedBlockList(), QStringList{"Mail"});
  // One request although two copies were removed. Switching off asks the application to quit just
  // as switching on does.
  EXPECT_EQ(quits(), QStringList{"Safari"});
  EXPECT_EQ(screenHome->window->attachedSheet(), nullptr);
}

TEST_F(BlockAppsScreen, UnblockingWithPinProtectionWaitsForThePinCheckAndACancelKeepsItBlocked) {
  open({{PreferenceKey::blockedAppDetails, QStringList{"Safari"}}}, true);
  ASSERT_TRUE(safari->isChecked());
  EXPECT_EQ(screen->verifyPinWC->blockAppsViewController, screen);

  safari->click();

  // The PIN check is open; nothing has changed yet.
  EXPECT_EQ(screenHome->window->attachedSheet(), screen->verifyPinWC->window());
  // The click has unchecked the switch, but the stored list still blocks Safari. Until the PIN
  // check ends, the switch shows what was asked for and not what holds.
  EXPECT_FALSE(safari->isChecked());
  // The switch and the wanted state are kept on the screen, because the PIN check ends long after
  // the click has returned and has to know what to apply.
  EXPECT_EQ(screen->blockAppSwitch, safari);
  EXPECT_FALSE(screen->blockStatus);
  EXPECT_EQ(storedBlockList(), QStringList{"Safari"});
  EXPECT_TRUE(quits().isEmpty());

  // Only the Boolean true restores the switch.
  auto& center = platform::NotificationCenter::defaultCenter();
  // Neither a number nor an empty object counts as a cancel, unlike the sidebar's PIN
  // notification, where 1 is taken as true.
  center.post(NotificationName::blockAppSwitchState, QVariant(1));
  center.post(NotificationName::blockAppSwitchState);
  EXPECT_FALSE(safari->isChecked());

  center.post(NotificationName::blockAppSwitchState, QVariant(true));
  EXPECT_TRUE(safari->isChecked());
  EXPECT_EQ(storedBlockList(), QStringList{"Safari"});
  EXPECT_TRUE(screen->wholeData.at(switchTag(safari)).state);
  // The first request in this test: putting the switch back asks Safari to quit, while the click
  // that opened the PIN check had asked for nothing.
  EXPECT_EQ(quits(), QStringList{"Safari"});
}

TEST_F(BlockAppsScreen, AVerifiedPinAppliesTheWaitingSwitch) {
  open({{PreferenceKey::blockedAppDetails, QStringList{"Safari"}}}, true);
  // Leaves Safari's switch and the state false waiting on the screen, which are the two values
  // handed to toggleAppBlock() below.
  safari->click();
  ASSERT_NE(screenHome->window->attachedSheet(), nullptr);

  // What the PIN check does once the service accepted the PIN.
  screen->toggleAppBlock(screen->blockAppSwitch, screen->blockStatus);

  EXPECT_FALSE(safari->isChecked());
  EXPECT_EQ(storedBlockList(), QStringList{});
  EXPECT_EQ(quits(), QStringList{"Safari"});
}

TEST_F(BlockAppsScreen, NamesNoRowShowsStayStoredAndASwitchWithoutARowChangesNothing) {
  open({{PreferenceKey::blockedAppDetails, QStringList{"Ghost", "Safari"}}});
  // The switch the screen starts with belongs to no row.
  const QPointer<QAbstractButton> fresh = screen->blockAppSwitch;
  // QPointer becomes null when its object is deleted, so this also shows that the screen still
  // keeps the switch alive.
  ASSERT_TRUE(fresh);
  // With no row there is no name to store and nothing to quit, so the call has to end without a
  // trace.
  screen->toggleAppBlock(fresh, true);
  EXPECT_EQ(storedBlockList(), (QStringList{"Ghost", "Safari"}));
  EXPECT_TRUE(quits().isEmpty());

  switchFor(*screen, "Mail")->click();
  // A new name goes to the end and the others keep their order. "Ghost" stays although no such
  // application is installed: writing back only the names of the rows would lose it.
  EXPECT_EQ(storedBlockList(), (QStringList{"Ghost", "Safari", "Mail"}));
  EXPECT_EQ(quits(), QStringList{"Mail"});
}

TEST_F(BlockAppsScreen, AMalformedStoredListStartsEverySwitchOff) {
  // One element that is not text spoils the whole list, so Safari starts off too, although its own
  // entry is well formed.
  open({{PreferenceKey::blockedAppDetails, QVariantList{"Safari", 3}}});
  EXPECT_FALSE(safari->isChecked());
  EXPECT_FALSE(switchFor(*screen, "Mail")->isChecked());
  safari->click();
  // The click writes a new list in place of the malformed one; neither the 3 nor anything else of
  // it is carried over.
  EXPECT_EQ(storedBlockList(), QStringList{"Safari"});
}

// One application listed under two names (a copy of its bundle under another name), beside
// Safari.
const QList<InstalledApp> casinoUnderTwoNames = {{"Lucky Spin Casino.app", "com.example.luckyspin"},
                                                 {"Lucky Spin.app", "com.example.luckyspin"},
                                                 {"Safari.app", "com.apple.Safari"}};

TEST_F(BlockAppsScreen,
       TheIdentifierIsStoredBesideTheNameAndTheApplicationShowsBlockedUnderEachName) {
  open({}, false, casinoUnderTwoNames);
  switchFor(*screen, "Lucky Spin Casino")->click();
  EXPECT_EQ(storedBlockList(), QStringList{"Lucky Spin Casino"});
  // Stored once, though two rows share it. The identifier is what ties the two names together.
  EXPECT_EQ(storedBlockedIdentifiers(), QStringList{"com.example.luckyspin"});
  // Its other row follows; an application of its own does not.
  EXPECT_TRUE(waitUntil([&] { return switchFor(*screen, "Lucky Spin")->isChecked(); }));
  EXPECT_FALSE(switchFor(*screen, "Safari")->isChecked());

  // Unblocking it under either name unblocks it under both.
  switchFor(*screen, "Lucky Spin")->click();
  // The click was on "Lucky Spin", yet the name stored was "Lucky Spin Casino". It goes because
  // both rows have the same identifier; a comparison of names would leave it.
  EXPECT_EQ(storedBlockList(), QStringList{});
  EXPECT_EQ(storedBlockedIdentifiers(), QStringList{});
  EXPECT_TRUE(waitUntil([&] { return !switchFor(*screen, "Lucky Spin Casino")->isChecked(); }));
  EXPECT_FALSE(switchFor(*screen, "Lucky Spin")->isChecked());
  // Each request names the row that was clicked. The other row follows without a request of its
  // own.
  EXPECT_EQ(quits(), (QStringList{"Lucky Spin Casino", "Lucky Spin"}));
}

TEST_F(BlockAppsScreen, ARenamedBlockedApplicationShowsBlockedAndOnlyAVerifiedPinUnblocksIt) {
  // Blocked as "Lucky Spin Casino", now installed as "Lucky Spin" only.
  open({{PreferenceKey::blockedAppDetails, QStringList{"Lucky Spin Casino"}},
        {PreferenceKey::blockedAppIdentifiers, QStringList{"com.example.luckyspin"}}},
       true, {{"Lucky Spin.app", "com.example.luckyspin"}, {"Safari.app", "com.apple.Safari"}});
  QAbstractButton* renamed = switchFor(*screen, "Lucky Spin");
  // No stored name matches this row, so it can only be the identifier that shows it as blocked.
  ASSERT_TRUE(renamed->isChecked());

  renamed->click();
  EXPECT_EQ(screenHome->window->attachedSheet(), screen->verifyPinWC->window());
  // Still stored while the PIN check is open: renaming the bundle gives no way round the PIN.
  EXPECT_EQ(storedBlockedIdentifiers(), QStringList{"com.example.luckyspin"});

  // What the PIN check does once the service accepted the PIN.
  screen->toggleAppBlock(screen->blockAppSwitch, screen->blockStatus);
  EXPECT_FALSE(renamed->isChecked());
  EXPECT_EQ(storedBlockedIdentifiers(), QStringList{});
  // The name no row shows stays stored, as names always do.
  EXPECT_EQ(storedBlockList(), QStringList{"Lucky Spin Casino"});
  EXPECT_EQ(quits(), QStringList{"Lucky Spin"});
}

TEST(BlockAppsRows, AnApplicationNameThatLooksLikeMarkupIsShownAsItIs) {
  const QString name = "<h1>Free<img src=\"x\"><b>Spins";  // a bundle name holds no "/"
  HomeScreen home({{name + ".app", "com.example.markup"}});
  ASSERT_TRUE(home.launch());
  const auto screen = home.openBlockApps();
  ASSERT_TRUE(screen);
  QAbstractButton* row = switchFor(*screen, name);
  ASSERT_NE(row, nullptr);
  const auto* cell = qobject_cast<AppsTableCell*>(row->parentWidget());
  ASSERT_NE(cell, nullptr);
  // A QLabel left at its default guesses the format and would take this name for rich text, hiding
  // the tags and laying out the rest.
  EXPECT_EQ(cell->appName->textFormat(), Qt::PlainText);
}

TEST(BlockAppsRows, ARowGetsItsCellWhenItComesIntoSightAndItsSwitchActsOnThatRow) {
  QList<InstalledApp> apps;
  // The number is padded to two digits, so that order by name is order by number: "App 34" is then
  // row 34. Unpadded, "App 10" would sort before "App 2".
  for (int i = 0; i < 40; ++i)
    apps.append({QStringLiteral("App %1.app").arg(i, 2, 10, QChar(u'0')),
                 QStringLiteral("com.example.app%1").arg(i)});
  HomeScreen home(apps, {{PreferenceKey::blockedAppDetails, QStringList{"App 39"}}});
  ASSERT_TRUE(home.launch());
  const auto screen = home.openBlockApps();
  ASSERT_TRUE(screen);
  QTableWidget* table = screen->blockAppsTableView;
  ASSERT_EQ(table->rowCount(), 40);
  // Lets the table lay itself out, which decides the rows in sight and so the cells that get made.
  QApplication::processEvents();
  // The rows in sight have their cells; the last rows, far below, none yet.
  ASSERT_NE(switchFor(*screen, "App 00"), nullptr);
  // The row exists, but its cell does not, so looking up its switch gives null. Code that wants a
  // switch has to allow for this.
  EXPECT_EQ(table->cellWidget(39, 0), nullptr);
  EXPECT_EQ(switchFor(*screen, "App 39"), nullptr);

  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
  QApplication::processEvents();
  const auto* last = qobject_cast<AppsTableCell*>(table->cellWidget(39, 0));
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->isVisible());
  EXPECT_EQ(last->appName->text(), "App 39");
  // The only blocked application. Its cell was made after the scrolling, so the state was read
  // from the stored list at that moment.
  EXPECT_TRUE(last->appSwitch->isChecked());
  QAbstractButton* app34 = switchFor(*screen, "App 34");
  ASSERT_NE(app34, nullptr);
  // Row 34 came into sight with the last rows. A switch tied to its position on the screen, and
  // not to its row, would act on another application here.
  app34->click();
  EXPECT_EQ(storedBlockList(), (QStringList{"App 39", "App 34"}));
  EXPECT_EQ(home.mac().quitRequests(), QStringList{"App 34"});
  EXPECT_TRUE(screen->wholeData.at(34).state);
}

TEST_F(BlockAppsScreen, TheTitleFollowsTheInterfaceLanguageEachTimeItIsShown) {
  // Not built by open(), which would launch before the French strings could be changed.
  screenHome = std::make_unique<HomeScreen>();
  const QString resources = screenHome->app->useResourceCopy();
  QFile french(resources + "/fr.strings");
  ASSERT_TRUE(french.open(QIODevice::Append));
  french.write("\n\"Block Apps\" = \"Bloquer des applications\";\n");
  french.close();
  ASSERT_TRUE(screenHome->launch());
  screen = screenHome->openBlockApps();
  EXPECT_EQ(screen->lblBlockApps->text(), "Block Apps");
  EXPECT_EQ(screen->lblBlockApps->font().pointSizeF(), 17);

  // Sets the preference alone and posts no notification, so the title can change only when the
  // screen is shown again.
  platform::UserDefaults::standard().setObject(PreferenceKey::currentLanguage, "fr");
  // Option 1 takes the screen out of the pane and option 2 brings it back, which is what makes it
  // read its title anew.
  screenHome->choose(1);
  screenHome->choose(2);
  EXPECT_EQ(screen->lblBlockApps->text(), "Bloquer des applications");
}

}  // namespace
}  // namespace blocking_testing
