/*
 * Drives the sheet that switches PIN protection off, from the typed PIN through the checkPin
 * request to the posted state, the attempt counter and the sheet itself. Opening the sheet already
 * posts that protection is on, so most tests empty the recorded posts before they act.
 */
#include "PinFixture.h"

#include "pin/DisablePin.h"

using namespace pin_testing;
using protection_testing::printedLines;

namespace {

class DisablePinSheet : public PinTest {
 protected:
  void SetUp() override {
    start();
    sheet = std::make_shared<DisablePin>(QStringLiteral("DisablePin"));
    present(*sheet);
  }

  void verifyWith(const QString& pin) {
    QTest::keyClicks(sheet->pinTF, pin);
    click(*sheet, "btnVerify");
    ASSERT_TRUE(waitForRequests("checkPin"));
  }

  // Keeps the order of the posts, so a comparison with a list of one also rules out a second post.
  std::vector<QVariant> pinStates() const {
    std::vector<QVariant> states;
    for (const auto& p : postedNamed(NotificationName::pinProtectionOff))
      states.push_back(p.object);
    return states;
  }

  std::shared_ptr<DisablePin> sheet;
};

// SetUp opened the sheet, before any PIN was typed.
TEST_F(DisablePinSheet, openingShowsPinProtectionOn) {
  EXPECT_EQ(pinStates(), std::vector<QVariant>{QVariant(true)});
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 1);
  EXPECT_EQ(sheet->btnRetrieveMyPin->text(), "Retrieve my pin code by e-mail");
}

TEST_F(DisablePinSheet, aWrongPinShowsTheMessageWithoutTitleAndCounts) {
  posted.clear();
  verifyWith("111111");
  EXPECT_TRUE(alertSaid("", "Please enter a valid otp."));
  // The counter stood at 1 after the opening; one wrong PIN makes it 2.
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 2);
  EXPECT_EQ(pinStates(), std::vector<QVariant>{QVariant(true)});
  EXPECT_EQ(window->attachedSheet(), sheet->window());
  EXPECT_EQ(sheet->pinTF->text(), "111111");
}

TEST_F(DisablePinSheet, anUndecodableReplySaysSoAndKeepsProtectionOn) {
  posted.clear();
  server().queueReply("checkPin", DevServer::Reply::json(200, {{"status", true}}));
  // The PIN is the right one, so only the unreadable reply can be what keeps protection on.
  verifyWith(thePin);
  EXPECT_TRUE(alertSaid("Ooops", "Error in pin setup"));
  EXPECT_EQ(pinStates(), std::vector<QVariant>{QVariant(true)});
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

TEST_F(DisablePinSheet, theRightPinSwitchesProtectionOffHere) {
  posted.clear();
  // Starts from 2, as after one wrong PIN, so that the 1 expected below proves a reset.
  defaults().setInteger(PreferenceKey::attemp, 2);
  const QStringList lines = printedLines([&] { verifyWith(thePin); });
  EXPECT_EQ(pinStates(), std::vector<QVariant>{QVariant(false)});
  EXPECT_EQ(defaults().integerForKey(PreferenceKey::attemp), 1);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_FALSE(sheet->window()->isVisible());
  // Without this flag a missing log line would pass unnoticed, since the loop would check nothing.
  bool logged = false;
  for (const QString& line : lines) {
    if (!line.startsWith("Setup Pin Model Response - ")) continue;
    logged = true;
    EXPECT_FALSE(line.contains(thePin)) << line.toStdString();
  }
  EXPECT_TRUE(logged);
  // The PIN stays registered with the service.
  EXPECT_TRUE(server().pinHours(email).has_value());
}

TEST_F(DisablePinSheet, cancelPostsNothingAndKeepsTheText) {
  posted.clear();
  QTest::keyClicks(sheet->pinTF, "12");
  click(*sheet, "btnCancel");
  // Covers all four notifications that start() observes, not just the one for PIN protection.
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(sheet->pinTF->text(), "12");
}

}  // namespace
