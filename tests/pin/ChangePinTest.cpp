/*
 * Types into the sheet that changes the PIN and clicks its buttons, against a local server whose
 * account already has the PIN thePin. The tests follow a change from the three fields to the
 * updatePin request and back to the alert, the stored preference and the sheet, which closes on
 * success and stays open after a refusal. Opening the sheet already posts one notification, so the
 * expected counts of posts start from 1.
 */
#include "PinFixture.h"

#include "pin/ChangePin.h"

using namespace pin_testing;
using protection_testing::printedLines;

namespace {

class ChangePinSheet : public PinTest {
 protected:
  void SetUp() override {
    // Has to come first: it provides the server and the window that carries the sheet, and it
    // registers the observer that records the post made on opening.
    start();
    sheet = std::make_shared<ChangePin>(QStringLiteral("ChangePin"));
    present(*sheet);
  }

  // The keys are added to what a field already holds, and they pass through its length limit as a
  // user's would.
  void fill(const QString& oldPin, const QString& newPin, const QString& confirmation) {
    QTest::keyClicks(sheet->oldPinTF, oldPin);
    QTest::keyClicks(sheet->newPinTF, newPin);
    QTest::keyClicks(sheet->confirmPinTF, confirmation);
  }
  // Returns once the reply has been handled, so its effects can be checked at once. Where the
  // sheet refuses by itself no request comes and this wait would fail; such a test clicks the
  // button directly.
  void submit() {
    click(*sheet, "btnSubmit");
    ASSERT_TRUE(waitForRequests("updatePin"));
  }
  // The notification carries the state as its object, true for protection on, so only those posts
  // are counted.
  size_t pinOnPosts() const {
    size_t count = 0;
    for (const auto& p : postedNamed(NotificationName::pinProtectionOff))
      if (p.object == QVariant(true)) ++count;
    return count;
  }

  std::shared_ptr<ChangePin> sheet;
};

TEST_F(ChangePinSheet, opensEmptyAndShowsPinProtectionOn) {
  EXPECT_EQ(sheet->oldPinTF->text(), "");
  EXPECT_EQ(sheet->newPinTF->text(), "");
  EXPECT_EQ(sheet->confirmPinTF->text(), "");
  EXPECT_EQ(sheet->lblChangePin->text(), "Change Pin");
  EXPECT_EQ(sheet->confirmPinTF->placeholderText(), "New Pin Confirm");
  EXPECT_EQ(sheet->oldPinTF->width(), ChangePin::fieldWidth);
  EXPECT_EQ(pinOnPosts(), 1u);
  EXPECT_EQ(sheet->mainWindow, window);
}

TEST_F(ChangePinSheet, aDifferentConfirmationIsRefusedHere) {
  fill(thePin, "654321", "654320");
  click(*sheet, "btnSubmit");
  EXPECT_TRUE(alertSaid("Ooops", "Confirm password not matching"));
  // Leaves time for a request that should not have been sent to reach the server.
  QTest::qWait(100);
  EXPECT_TRUE(server().requestsTo("updatePin").empty());
  // One post from the opening and one from the refusal.
  EXPECT_EQ(pinOnPosts(), 2u);
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

TEST_F(ChangePinSheet, anAcceptedChangeClosesTheSheet) {
  // Seven digits are typed and the field keeps the first six.
  QTest::keyClicks(sheet->newPinTF, "6543210");
  EXPECT_EQ(sheet->newPinTF->text(), "654321");
  QTest::keyClicks(sheet->oldPinTF, thePin);
  QTest::keyClicks(sheet->confirmPinTF, "654321");
  const QStringList lines = printedLines([&] { submit(); });
  EXPECT_EQ(lastField("updatePin", "old_pin"), thePin);
  EXPECT_EQ(lastField("updatePin", "pin"), "654321");
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(pinOnPosts(), 2u);
  // The reply must be logged without either PIN. The flag makes the test fail if the line is
  // missing, as the loop alone would then check nothing.
  bool logged = false;
  for (const QString& line : lines) {
    if (!line.startsWith("Setup Pin Model Response - ")) continue;
    logged = true;
    EXPECT_FALSE(line.contains("654321") || line.contains(thePin)) << line.toStdString();
  }
  EXPECT_TRUE(logged);
}

TEST_F(ChangePinSheet, aWrongCurrentPinShowsTheServicesMessage) {
  // The new PIN and its confirmation agree, so the sheet lets them through and the refusal comes
  // from the service.
  fill("000000", "654321", "654321");
  submit();
  EXPECT_TRUE(alertSaid("Ooops", "Please enter a valid otp."));
  // start() gives the PIN to the server without setting this preference, so it could be true only
  // if the sheet had set it.
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

TEST_F(ChangePinSheet, emptyNewPinsAreLeftToTheService) {
  QTest::keyClicks(sheet->oldPinTF, thePin);
  // Two empty fields match each other, so the comparison in the sheet does not stop the request.
  submit();
  EXPECT_EQ(lastField("updatePin", "pin"), "");
  EXPECT_TRUE(alertSaid("Ooops", "The pin must be 6 digits."));
}

TEST_F(ChangePinSheet, anUndecodableReplySaysSo) {
  // The reply reports success but holds nothing besides its status, which is not enough for the
  // sheet to accept it.
  server().queueReply("updatePin", DevServer::Reply::json(200, {{"status", true}}));
  fill(thePin, "654321", "654321");
  submit();
  EXPECT_TRUE(alertSaid("Ooops", "Error in pin setup"));
  EXPECT_EQ(window->attachedSheet(), sheet->window());
}

TEST_F(ChangePinSheet, aHiddenRandomPinNeedsNoConfirmation) {
  QTest::keyClicks(sheet->oldPinTF, thePin);
  click(*sheet, "btnRandomPin");
  const QString drawn = sheet->newPinTF->text();
  EXPECT_EQ(drawn.size(), 6);
  EXPECT_FALSE(sheet->newPinTF->passwordIsVisible());
  EXPECT_TRUE(sheet->confirmPinTF->isHidden());
  EXPECT_EQ(sheet->boxPinFields->height(), ChangePin::randomPinBoxHeight);
  // Nothing was typed into the hidden confirmation, yet the drawn PIN must go out.
  submit();
  EXPECT_EQ(lastField("updatePin", "pin"), drawn);
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

TEST_F(ChangePinSheet, editingAHiddenRandomPinSendsTheEditedPin) {
  QTest::keyClicks(sheet->oldPinTF, thePin);
  click(*sheet, "btnRandomPin");
  const QString drawn = sheet->newPinTF->text();
  // Still limited to six digits.
  QTest::keyClicks(sheet->newPinTF, "9");
  EXPECT_EQ(sheet->newPinTF->text(), drawn);
  QTest::keyClick(sheet->newPinTF, Qt::Key_Backspace);
  QTest::keyClicks(sheet->newPinTF, "7");
  submit();
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  // If 123456 was drawn, Backspace leaves 12345 and the typed 7 makes 123457.
  EXPECT_EQ(lastField("updatePin", "pin"), drawn.chopped(1) + "7");
}

TEST_F(ChangePinSheet, cancelSendsAndPostsNothing) {
  fill(thePin, "654321", "654321");
  click(*sheet, "btnCancel");
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(pinOnPosts(), 1u);
  QTest::qWait(100);
  EXPECT_TRUE(server().requestsTo("updatePin").empty());
}

TEST(ChangePinInFrench, widensItsFields) {
  AppHarness app({{PreferenceKey::currentLanguage, "fr"}});
  auto sheet = std::make_shared<ChangePin>(QStringLiteral("ChangePin"));
  // Called for its effect: it loads the window, and with it the fields measured below.
  sheet->window();
  EXPECT_EQ(sheet->oldPinTF->width(), ChangePin::frenchFieldWidth);
  EXPECT_EQ(sheet->newPinTF->width(), ChangePin::frenchFieldWidth);
  EXPECT_EQ(sheet->confirmPinTF->width(), ChangePin::frenchFieldWidth);
}

}  // namespace
