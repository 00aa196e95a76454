#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {
class Window;
}  // namespace platform

// What the PIN sheets share.
namespace pin_sheets {

// The counter after a refused PIN check: one more after a wrong PIN, back to 1 when the service
// says the PIN is locked and three or more attempts were counted; unchanged otherwise.
qint64 attemptAfterRefusal(qint64 attemp, const QString& message);

// The stored attempt counter ("attemp"), raised to 1 when it is below.
void raiseStoredAttemptToOne();

// Ends `sheet` on the window that carries it and orders it out; nothing when it is no sheet.
void endSheet(platform::Window* sheet);

}  // namespace pin_sheets
