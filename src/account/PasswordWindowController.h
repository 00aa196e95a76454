#pragma once

#include "account/SheetWindowController.h"

class PasswordWindowController : public SheetWindowController {
  Q_OBJECT

 public:
  PasswordWindowController();
};
