/*
 * Builds the password sheet's window around a PasswordViewController and sends the frame's close
 * button down the same path as Cancel.
 */
#include "account/PasswordWindowController.h"

#include "account/PasswordViewController.h"

PasswordWindowController::PasswordWindowController()
    : platform::WindowController(QStringLiteral("PasswordWindowController")) {}

void PasswordWindowController::loadWindow() {
  auto* window = new platform::Window;
  setWindow(window);
  auto screen = std::make_shared<PasswordViewController>();
  window->setContentViewController(screen);
  // The frame's close button is the sheet's Cancel.
  window->closeButtonAction = [weak = std::weak_ptr<PasswordViewController>(screen)] {
    // Locking also keeps the screen alive while cancelButton closes its sheet.
    if (const auto self = weak.lock()) self->cancelButton(self->btnCancel);
  };
}
