#include "account/LogInWindowController.h"

#include "account/SignInViewController.h"

LogInWindowController::LogInWindowController()
    : platform::WindowController(QStringLiteral("LogInWindowController")) {}

void LogInWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  window->setContentViewController(std::make_shared<SignInViewController>());
}
