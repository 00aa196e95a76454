/*
 * Builds the sign-up window on loading, with a new screen as its content and the close button tied
 * to that screen.
 */
#include "account/SignupWindowController.h"

#include "account/SignupViewController.h"

SignupWindowController::SignupWindowController()
    : platform::WindowController(QStringLiteral("SignupWindowController")) {}

void SignupWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  auto screen = std::make_shared<SignupViewController>();
  window->setContentViewController(screen);
  // The frame's close button is the sheet's Cancel.
  window->closeButtonAction = [weak = std::weak_ptr<SignupViewController>(screen)] {
    // The window stores this closure, so a weak pointer keeps it from prolonging the screen's
    // life.
    if (const auto self = weak.lock()) self->cancel(self->btnCancel);
  };
}
