#include "account/PasswordWindowController.h"

#include "account/PasswordViewController.h"

PasswordWindowController::PasswordWindowController()
    : platform::WindowController(QStringLiteral("PasswordWindowController")) {}

void PasswordWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  window->setContentViewController(std::make_shared<PasswordViewController>());
}
