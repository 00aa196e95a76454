/*
 * Builds the reset sheet's window around a ResetPasswordViewController and lets the frame's close
 * button run cancelAction, which returns to the password sheet.
 */
#include "account/ResetPasswordWindowController.h"

#include "account/ResetPasswordViewController.h"

ResetPasswordWindowController::ResetPasswordWindowController()
    : platform::WindowController(QStringLiteral("ResetPasswordWindowController")) {}

void ResetPasswordWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  auto screen = std::make_shared<ResetPasswordViewController>();
  window->setContentViewController(screen);
  // The frame's close button is the sheet's Cancel.
  window->closeButtonAction = [weak = std::weak_ptr<ResetPasswordViewController>(screen)] {
    // Locking fails once the screen is gone, and the click then does nothing.
    if (const auto self = weak.lock()) self->cancelAction(self->btnCancel);
  };
}
