#pragma once

#include "platform/WindowController.h"

// The sheet that turns PIN protection off or changes the PIN.
class PinProtectionOff : public platform::WindowController {
  Q_OBJECT

 public:
  explicit PinProtectionOff(const QString& windowNibName);
};
