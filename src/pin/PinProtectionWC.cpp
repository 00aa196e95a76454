#include "pin/PinProtectionWC.h"

PinProtectionWC::PinProtectionWC(const QString& windowNibName) : platform::WindowController(windowNibName) {}
