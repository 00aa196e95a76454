#pragma once

#include "platform/ViewController.h"

// The home screen's sidebar.
class SidebarViewController : public platform::ViewController {
  Q_OBJECT

 public:
  SidebarViewController();

 protected:
  void loadView() override;
};
