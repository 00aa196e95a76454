#pragma once

#include "platform/Window.h"

// A window that can always become the key window, also without a title bar.
class CustomWindow : public platform::Window {
  Q_OBJECT

 public:
  explicit CustomWindow(QWidget* parent = nullptr) : platform::Window(parent) {}

  bool canBecomeKeyWindow() const override { return true; }
};
