#pragma once

#include "account/SheetWindowController.h"

class ResetPasswordWindowController : public SheetWindowController {
  Q_OBJECT

 public:
  ResetPasswordWindowController();
};
