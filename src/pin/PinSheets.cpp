/*
 * Keeps the count of PIN attempts in step with the service's replies and closes PIN sheets
 * whichever window carries them.
 */
#include "pin/PinSheets.h"

#include "common/PreferenceKeys.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

namespace pin_sheets {

namespace {
// Matched character for character against the service's message, so the spelling must stay the
// same.
const QString wrongPinMessage = QStringLiteral("Please enter a valid otp.");
const QString pinLockedMessage = QStringLiteral("Your pin has been bloked.");
}  // namespace

qint64 attemptAfterRefusal(qint64 attemp, const QString& message) {
  // A count of 2 becomes 3 here; a locked reply at 3 gives 1, while at 2 it stays 2.
  if (message == wrongPinMessage) return attemp + 1;
  if (message == pinLockedMessage && attemp >= 3) return 1;
  return attemp;
}

void raiseStoredAttemptToOne() {
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.integerForKey(PreferenceKey::attemp) < 1)
    defaults.setInteger(PreferenceKey::attemp, 1);
}

void endSheet(platform::Window* sheet) {
  if (!sheet) return;
  if (platform::Window* parent = sheet->sheetParent()) parent->endSheet(sheet);
  sheet->orderOut();
}

}  // namespace pin_sheets
