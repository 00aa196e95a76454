#pragma once

#include "platform/WindowController.h"

// The password-reset sheet's window; its content is a ResetPasswordViewController.
class ResetPasswordWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  ResetPasswordWindowController();

 protected:
  void loadWindow() override;
};
