#pragma once

#include "platform/WindowController.h"

// The sign-up sheet's window; its content is a SignupViewController.
class SignupWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  SignupWindowController();

 protected:
  void loadWindow() override;
};
