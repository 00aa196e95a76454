#pragma once

#include "platform/WindowController.h"

// The password sheet's window; its content is a PasswordViewController.
class PasswordWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  PasswordWindowController();

 protected:
  void loadWindow() override;
};
