#pragma once

#include "platform/ViewController.h"

#include <QLabel>
#include <QPointer>
#include <memory>

class AppDelegate;
namespace platform {
class Storyboard;
}

// The launch screen: the main window's first content, and the content put back after a
// sign-out. It starts the reachability monitor and the status sync, and 1.5 seconds after each
// appearance routes to the start screen.
class ViewController : public platform::ViewController {
  Q_OBJECT

 public:
  ViewController();

  // The logo's side on the launch screen, in points.
  static constexpr int logoSide = 220;

  QPointer<QLabel> appLogoImageView;
  QPointer<AppDelegate> appDelegate;

  void routeToStartScreen(const std::shared_ptr<platform::Storyboard>& storyboard);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewDidAppear() override;
};
