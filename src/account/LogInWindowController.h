#pragma once

#include "platform/WindowController.h"

// The sign-in sheet's window; its content is a SignInViewController.
class LogInWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  LogInWindowController();

 protected:
  void loadWindow() override;
};
