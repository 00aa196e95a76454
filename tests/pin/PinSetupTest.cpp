/*
 * Tests the sheets that set a PIN: choosing it, confirming it and picking the waiting time,
 * against the local server and the real keychain. The set-PIN sheet hands the PIN over through a
 * keychain item, and the waiting-time sheet takes it from there and sends it with the chosen
 * hours. The tests follow that item closely: it must be gone once the PIN has been taken, whether
 * the set-up succeeds, is refused or is cancelled. Each fixture prepares the account without a PIN
 * on the server, as the server refuses a second one.
 */
#include "PinFixture.h"

#include "pin/ConfirmPin.h"
#include "pin/PinProtectionWC.h"
#include "pin/setWaitingTimeWC.h"

#include <QHBoxLayout>

using namespace pin_testing;
using protection_testing::printedLines;

namespace {

// Starts with no PIN either on the server or in the keychain, so a PIN found later was put there
// by the sheet under test.
class SetPin : public PinTest {
 protected:
  void SetUp() override {
    start({}, false, false);
    platform::Keychain::remove(KeychainItem::pin);
    sheet = std::make_shared<PinProtectionWC>(QStringLiteral("PinProtectionWC"));
    present(*sheet);
  }

  VexSecureTextField* field() const { return sheet->PinTextField; }
  // The sheet keeps its successor in wc as a general controller. The cast gives null both when
  // there is no successor and when it is of another kind, so one check covers the two.
  std::shared_ptr<setWaitingTimeWC> waitingSheet() const {
    return std::dynamic_pointer_cast<setWaitingTimeWC>(sheet->wc);
  }

  // Presses Set Time on the waiting-time sheet and waits for the set-up reply.
  void setTime() {
    // Waits for the first setupPin request in the test, so it suits a single press; the fixture
    // further down counts from the requests already made.
    ASSERT_TRUE(waitingSheet());
    click(*waitingSheet(), "btnSetTheTime");
    ASSERT_TRUE(waitForRequests("setupPin"));
  }

  std::shared_ptr<PinProtectionWC> sheet;
};

TEST_F(SetPin, opensWithAnEmptyFieldShownInClear) {
  EXPECT_EQ(field()->text(), "");
  EXPECT_EQ(field()->placeholderText().size(), 6);
  EXPECT_TRUE(field()->passwordIsVisible());
  EXPECT_FALSE(field()->displayToggleButton());
  EXPECT_EQ(field()->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(sheet->lblAssign4DigitPin->text(), "Assign 6 Digit Pin");
  EXPECT_EQ(sheet->btnSetPin->text(), "Set Pin");
}

// The letter is dropped while typing, so "12a345" leaves five digits and the press is refused
// before anything reaches the keychain. The field keeps its text: adding "67" takes the 6 as the
// sixth digit and drops the 7.
TEST_F(SetPin, onlySixDigitsCanBeSet) {
  QTest::keyClicks(field(), "12a345");
  EXPECT_EQ(field()->text(), "12345");
  click(*sheet, "btnSetPin");
  EXPECT_TRUE(alertSaid("Ooops", "Please assign only 6 digit pin!"));
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::pin).has_value());
  EXPECT_EQ(window->attachedSheet(), sheet->window());
  // A seventh digit cannot be typed.
  QTest::keyClicks(field(), "67");
  EXPECT_EQ(field()->text(), "123456");
}

TEST_F(SetPin, aTypedPinGoesToTheWaitingTimeWithoutStayingInTheKeychain) {
  QTest::keyClicks(field(), "246810");
  click(*sheet, "btnSetPin");
  EXPECT_EQ(field()->text(), "");
  ASSERT_TRUE(waitingSheet());
  // The list holds the waiting-time window alone: that sheet replaces the set-PIN sheet instead of
  // being stacked on it.
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{waitingSheet()->window()});
  EXPECT_FALSE(sheet->window()->isVisible());
  // By now the waiting-time sheet has taken the PIN and the item is gone, yet the request sent
  // below still carries it.
  EXPECT_FALSE(secretServiceHoldsPin());
  setTime();
  EXPECT_EQ(lastField("setupPin", "pin"), "246810");
}

// A second press replaces the first hidden PIN, and the one sent must be the second. Only the
// length of each is checked; nothing here requires the two to differ.
TEST_F(SetPin, aHiddenPinIsNeverShownAndCanBeSetAtOnce) {
  click(*sheet, "btnRandomPin");
  const QString first = field()->text();
  EXPECT_FALSE(field()->passwordIsVisible());
  EXPECT_EQ(field()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(first.size(), 6);
  click(*sheet, "btnRandomPin");
  const QString second = field()->text();
  EXPECT_EQ(second.size(), 6);
  click(*sheet, "btnSetPin");
  // The hidden PIN cannot be read back from the keychain, before or after the set-up.
  EXPECT_FALSE(secretServiceHoldsPin());
  setTime();
  EXPECT_EQ(lastField("setupPin", "pin"), second);
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_FALSE(secretServiceHoldsPin());
}

// The first key after a hidden PIN only clears the field and is itself lost, so "7" leaves it
// empty. After that the usual filter applies: "12x3456789" loses the x and everything past the
// sixth digit.
TEST_F(SetPin, typingAfterAHiddenPinStartsAgainInClear) {
  click(*sheet, "btnRandomPin");
  QTest::keyClicks(field(), "7");
  EXPECT_EQ(field()->text(), "");
  EXPECT_TRUE(field()->passwordIsVisible());
  EXPECT_EQ(field()->echoMode(), QLineEdit::Normal);
  // The formatter is back on the field.
  QTest::keyClicks(field(), "12x3456789");
  EXPECT_EQ(field()->text(), "123456");
}

// The same controller is presented twice. Cancel must leave the drawn PIN in the field, still
// hidden, and must not write it to the keychain.
TEST_F(SetPin, cancelKeepsTheFieldAsItWasForTheNextTime) {
  click(*sheet, "btnRandomPin");
  const QString drawn = field()->text();
  click(*sheet, "btnCancel");
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::pin).has_value());
  present(*sheet);
  EXPECT_EQ(field()->text(), drawn);
  EXPECT_FALSE(field()->passwordIsVisible());
}

TEST_F(SetPin, followsALanguageChangeOnlyWithALanguageCode) {
  // French is already stored when the number 7 is posted, so the unchanged button shows that the
  // sheet goes by the notification's object and not by the preference.
  defaults().setObject(PreferenceKey::currentLanguage, "fr");
  const QString english = sheet->btnCancel->text();
  platform::NotificationCenter::defaultCenter().post(NotificationName::updateChooseLanguage, 7);
  EXPECT_EQ(sheet->btnCancel->text(), english);
  platform::NotificationCenter::defaultCenter().post(NotificationName::updateChooseLanguage,
                                                     QStringLiteral("fr"));
  EXPECT_EQ(sheet->btnCancel->text(), "Annuler");
}

// Begins where the set-PIN sheet leaves off, with the PIN waiting in the keychain.
class WaitingTime : public PinTest {
 protected:
  void SetUp() override {
    start({}, false, false);
    ASSERT_TRUE(platform::Keychain::write(KeychainItem::pin, "135790"));
    // Confirms the starting point through the same query the tests use later, so that a later "not
    // held" means the item was removed and not that the query finds nothing.
    ASSERT_TRUE(secretServiceHoldsPin());
  }
  // Kept out of SetUp so that a test can first change the language, the keychain or the server's
  // next reply.
  void open() {
    sheet = std::make_shared<setWaitingTimeWC>(QStringLiteral("setWaitingTimeWC"));
    present(*sheet);
    // Lets the event loop run once so that work the sheet put off while opening is done.
    QTest::qWait(1);
  }
  void setTime() {
    // Counts the earlier requests first, so a second press waits for its own reply and is not
    // satisfied by the first.
    const size_t before = server().requestsTo("setupPin").size();
    click(*sheet, "btnSetTheTime");
    ASSERT_TRUE(waitForRequests("setupPin", before + 1));
  }
  std::shared_ptr<setWaitingTimeWC> sheet;
};

// Covers the whole successful path with no button chosen: what the server receives and stores, the
// preference, the single notification carrying true, the closed sheet, the log and the emptied
// keychain.
TEST_F(WaitingTime, registersThePinWithTwelveHoursUnlessChosen) {
  open();
  const QStringList lines = printedLines([&] { setTime(); });
  EXPECT_EQ(lastField("setupPin", "time"), "12");
  EXPECT_EQ(lastField("setupPin", "pin"), "135790");
  EXPECT_EQ(server().pinHours(email), 12);
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  ASSERT_EQ(postedNamed(NotificationName::pinProtectionOff).size(), 1u);
  EXPECT_EQ(postedNamed(NotificationName::pinProtectionOff)[0].object, QVariant(true));
  EXPECT_EQ(window->attachedSheet(), nullptr);
  // The loop would pass without checking anything if the response were never printed, so the flag
  // requires at least one such line.
  bool logged = false;
  for (const QString& line : lines) {
    if (!line.startsWith("Setup Pin Model Response - ")) continue;
    logged = true;
    EXPECT_FALSE(line.contains("135790")) << line.toStdString();
  }
  EXPECT_TRUE(logged);
  EXPECT_FALSE(secretServiceHoldsPin());
}

// The hours are text because they are compared with the form field as sent. "Forever" is a finite
// number too: 175200 hours, or 7300 days.
struct ChoiceCase {
  const char* button;
  const char* hours;
};
// GoogleTest finds this function through the type's namespace and prints the button's name in
// place of the structure's raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.button; }

class WaitingTimeChoice : public WaitingTime, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(WaitingTimeChoice, sendsTheChosenHours) {
  open();
  click(*sheet, GetParam().button);
  setTime();
  EXPECT_EQ(lastField("setupPin", "time"), GetParam().hours);
}

// The button names serve as test names, which GoogleTest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Choices, WaitingTimeChoice,
                         ::testing::Values(ChoiceCase{"btn12Hours", "12"},
                                           ChoiceCase{"btn24Hours", "24"},
                                           ChoiceCase{"btn48Hours", "48"},
                                           ChoiceCase{"btnForever", "175200"}),
                         [](const auto& p) { return std::string(p.param.button); });

TEST_F(WaitingTime, aRefusedSetUpKeepsTheSheetAndTheState) {
  // Gives the account a different PIN beforehand, which makes the server refuse the set-up.
  ASSERT_TRUE(server().setPin(email, "111111"));
  open();
  setTime();
  EXPECT_TRUE(alertSaid("Ooops", "Pin is already set."));
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_TRUE(postedNamed(NotificationName::pinProtectionOff).empty());
  EXPECT_EQ(window->attachedSheet(), sheet->window());
  EXPECT_FALSE(secretServiceHoldsPin());
  // Set Time can be pressed again; each press sends the PIN.
  setTime();
  // The keychain item was already gone before the second press, so the sheet must hold the PIN
  // itself for as long as it stays open.
  EXPECT_EQ(server().requestsTo("setupPin").size(), 2u);
  EXPECT_EQ(lastField("setupPin", "pin"), "135790");
}

TEST_F(WaitingTime, anUndecodableReplySaysSo) {
  // The reply has status 200 and a true status field but lacks the rest of the model, so success
  // must depend on decoding it and not on the code alone.
  server().queueReply("setupPin", DevServer::Reply::json(200, {{"status", true}}));
  open();
  setTime();
  EXPECT_TRUE(alertSaid("Ooops", "Error in pin setup"));
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

// Clicks directly instead of calling setTime, which would wait for a request that must not come.
// The press is silent: no request and no alert.
TEST_F(WaitingTime, withoutAPinBeingSetNothingIsSent) {
  ASSERT_TRUE(platform::Keychain::remove(KeychainItem::pin));
  open();
  click(*sheet, "btnSetTheTime");
  QTest::qWait(200);
  EXPECT_TRUE(server().requestsTo("setupPin").empty());
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

// The parameter picks the way out: true closes the window by its frame, false presses Cancel. Both
// must have the same result.
class WaitingTimeCancel : public WaitingTime, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitingTimeCancel, sendsNothingAndLeavesNoPinBehind) {
  open();
  if (GetParam())
    closeByFrame(sheet->window());
  else
    click(*sheet, "btnCancel");
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_FALSE(sheet->window()->isVisible());
  // Leaves time for a late request to show up before checking that there was none.
  QTest::qWait(100);
  EXPECT_TRUE(server().requestsTo("setupPin").empty());
  EXPECT_FALSE(secretServiceHoldsPin());
}

INSTANTIATE_TEST_SUITE_P(By, WaitingTimeCancel, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "frame" : "button"; });

TEST_F(WaitingTime, frenchGetsItsOwnSizes) {
  defaults().setObject(PreferenceKey::currentLanguage, "fr");
  open();
  // The French size is applied after the sheet opens, so it is polled for; spacing and font are
  // read once it is in place.
  ASSERT_TRUE(waitUntil([&] { return sheet->window()->size() == QSize(500, 250); }));
  EXPECT_EQ(sheet->timingStackView->layout()->spacing(), 5);
  EXPECT_EQ(sheet->btnSetTheTime->font().pointSizeF(), 10);
  EXPECT_EQ(sheet->btnCancel->text(), "Annuler");
}

TEST_F(WaitingTime, englishKeepsItsSizes) {
  defaults().setObject(PreferenceKey::currentLanguage, "en");
  open();
  // Taken after open has let deferred work run; the size must then hold still, and a spacing other
  // than 5 shows that the French layout was not applied.
  const QSize size = sheet->window()->size();
  QTest::qWait(50);
  EXPECT_EQ(sheet->window()->size(), size);
  EXPECT_NE(sheet->timingStackView->layout()->spacing(), 5);
}

class Confirmation : public PinTest {
 protected:
  void SetUp() override {
    start({}, false, false);
    sheet = std::make_shared<ConfirmPin>();
    present(*sheet);
  }
  std::shared_ptr<ConfirmPin> sheet;
};

TEST_F(Confirmation, theSamePinLeadsToTheWaitingTime) {
  // Written after the sheet is already open, so the comparison has to read the keychain when Yes
  // is pressed.
  ASSERT_TRUE(platform::Keychain::write(KeychainItem::pin, "135790"));
  QTest::keyClicks(sheet->confirmPinTF, "135790");
  click(*sheet, "btnYes");
  ASSERT_TRUE(std::dynamic_pointer_cast<setWaitingTimeWC>(sheet->wc));
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{sheet->wc->window()});
}

// Tries two refusals on one sheet: first with no PIN stored, then with one that differs in its
// last digit, 135791 against 135790. The alerts read alike, so the count of 2 is what proves the
// second refusal.
TEST_F(Confirmation, anotherPinOrNoneIsRefused) {
  platform::Keychain::remove(KeychainItem::pin);
  QTest::keyClicks(sheet->confirmPinTF, "135790");
  click(*sheet, "btnYes");
  EXPECT_TRUE(alertSaid("Ooops", "Pin not matched"));
  ASSERT_TRUE(platform::Keychain::write(KeychainItem::pin, "135791"));
  click(*sheet, "btnYes");
  EXPECT_EQ(platform::Alert::history().size(), 2);
  EXPECT_FALSE(sheet->wc);
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

TEST_F(Confirmation, noGoesBackToTheSetUp) {
  click(*sheet, "btnNo");
  ASSERT_TRUE(std::dynamic_pointer_cast<PinProtectionWC>(sheet->wc));
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{sheet->wc->window()});
}

// A session whose D-Bus has no Secret Service: the PIN cannot be handed to the waiting time.
TEST(SetPinWithoutKeychain, alertsAndStaysOnTheSetPinSheet) {
  // Set before the harness and the first use of the keychain, so that the session bus is looked up
  // at an address where nothing answers. PinTest cannot serve here: its start requires a
  // successful keychain write, so the test builds its own window.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/trevlin-no-bus");
  protection_testing::ExportedMac env;
  AppHarness app;
  platform::Window window;
  window.resize(800, 500);
  window.orderFront();
  auto sheet = std::make_shared<PinProtectionWC>(QStringLiteral("PinProtectionWC"));
  window.beginSheet(sheet->window());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet->window()));
  QTest::keyClicks(sheet->PinTextField, "246810");
  QTest::mouseClick(sheet->btnSetPin, Qt::LeftButton);
  // Fatal on purpose, since first() must not be called on an empty list.
  ASSERT_EQ(platform::Alert::history().size(), 1);
  EXPECT_EQ(platform::Alert::history().first().messageText, "Ooops");
  EXPECT_EQ(platform::Alert::history().first().informativeText, "Error in pin setup");
  EXPECT_FALSE(sheet->wc);
  EXPECT_EQ(window.sheets(), QList<platform::Window*>{sheet->window()});
}

}  // namespace
