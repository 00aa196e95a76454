#pragma once

namespace platform {

// Every label keeps room above and below its lines for what its text draws there: the accents of
// capitals ("É", "À") and the cedilla ("Ç"). With some fonts (DejaVu Sans, the usual one on
// Linux) they reach past the font's ascent or descent, which is all the height a label takes for
// a line, and a label sized to its text would cut them off. The first window installs this for
// the application.
void keepRoomForCapitalAccents();

}  // namespace platform
