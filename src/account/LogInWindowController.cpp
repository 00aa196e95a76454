/*
 * Builds the sign-in sheet's window, puts a SignInViewController in it and makes the frame's close
 * button act like that screen's Cancel.
 */
#include "account/LogInWindowController.h"

#include "account/SignInViewController.h"

LogInWindowController::LogInWindowController()
    : platform::WindowController(QStringLiteral("LogInWindowController")) {}

void LogInWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  auto screen = std::make_shared<SignInViewController>();
  window->setContentViewController(screen);
  // The frame's close button is the sheet's Cancel.
  window->closeButtonAction = [weak = std::weak_ptr<SignInViewController>(screen)] {
    // Held weakly, so the window's callback does not keep its screen alive.
    if (const auto self = weak.lock()) self->btnQuitAction(self->btnCancel);
  };
}
