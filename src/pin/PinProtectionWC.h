#pragma once

#include "platform/WindowController.h"

// The PIN set-up window.
class PinProtectionWC : public platform::WindowController {
  Q_OBJECT

 public:
  explicit PinProtectionWC(const QString& windowNibName);
};
