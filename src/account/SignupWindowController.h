#pragma once

#include "account/SheetWindowController.h"

class SignupWindowController : public SheetWindowController {
  Q_OBJECT

 public:
  SignupWindowController();
};
