#pragma once

class QFont;
class QPaintDevice;

namespace platform {

// Every label keeps room above and below its lines for the accents of capitals ("É", "À") and
// for the cedilla ("Ç"). With some fonts (DejaVu Sans, the usual one on Linux) they reach past
// the font's ascent or descent, which is all the height a label takes for a line, and a label
// sized to its text would cut them off. The first window installs this for the application.
void keepRoomForCapitalAccents();

// How far, in pixels, the accents and cedillas of the capitals of `font`, drawn on `device`, reach
// past the font's ascent or its descent (0 when they stay within).
int capitalAccentOverflow(const QFont& font, const QPaintDevice* device);

}  // namespace platform
