#pragma once

#include "platform/ViewController.h"

#include <QAbstractButton>
#include <QPointer>

// The application block-list screen.
class BlockAppsViewController : public platform::ViewController {
  Q_OBJECT

 public:
  BlockAppsViewController();

  // The state to apply to the waiting switch, and that switch.
  bool blockStatus = false;
  QPointer<QAbstractButton> blockAppSwitch;

  // Applies a switch's new state (on: the application is blocked).
  void toggleAppBlock(QAbstractButton* appSwitch, bool isOn);
};
