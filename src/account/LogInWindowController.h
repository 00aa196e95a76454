#pragma once

#include "account/SheetWindowController.h"

class LogInWindowController : public SheetWindowController {
  Q_OBJECT

 public:
  LogInWindowController();
};
