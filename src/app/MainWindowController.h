#pragma once

#include "platform/WindowController.h"

// The main window's controller: records the window in the application's delegate and titles
// it with the bundle's name.
class MainWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  MainWindowController();

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
