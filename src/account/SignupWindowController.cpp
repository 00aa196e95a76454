#include "account/SignupWindowController.h"

#include "account/SignupViewController.h"

SignupWindowController::SignupWindowController()
    : platform::WindowController(QStringLiteral("SignupWindowController")) {}

void SignupWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  window->setContentViewController(std::make_shared<SignupViewController>());
}
