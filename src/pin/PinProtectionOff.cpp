#include "pin/PinProtectionOff.h"

PinProtectionOff::PinProtectionOff(const QString& windowNibName) : platform::WindowController(windowNibName) {}
