#pragma once

#include "platform/ViewController.h"

// The protection screen: the home screen's content pane.
class ProtectionViewController : public platform::ViewController {
  Q_OBJECT

 public:
  ProtectionViewController() : platform::ViewController(QStringLiteral("ProtectionViewController")) {}
};
