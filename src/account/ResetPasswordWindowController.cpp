#include "account/ResetPasswordWindowController.h"

#include "account/ResetPasswordViewController.h"

ResetPasswordWindowController::ResetPasswordWindowController()
    : platform::WindowController(QStringLiteral("ResetPasswordWindowController")) {}

void ResetPasswordWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  window->setContentViewController(std::make_shared<ResetPasswordViewController>());
}
