#pragma once

#include "account/SheetWindowController.h"

// The PIN sheet at start.
class VerifyPinOnStart : public SheetWindowController {
  Q_OBJECT

 public:
  explicit VerifyPinOnStart(const QString& windowNibName);
};
