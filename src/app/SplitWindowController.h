#pragma once

#include "platform/WindowController.h"

// A plain window controller for windows that show a split view.
class SplitWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  using platform::WindowController::WindowController;

 protected:
  void windowDidLoad() override { platform::WindowController::windowDidLoad(); }
};
