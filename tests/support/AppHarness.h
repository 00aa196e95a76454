#pragma once

#include "app/AppDelegate.h"
#include "hostsim/SimulatedMac.h"
#include "support/FakeNetwork.h"
#include "platform/Window.h"

#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// Runs the real application in the test process: a temporary preferences file, a pinned system
// language, alerts answered at once (and recorded), a simulated Mac of its own (unless the test
// exported one already), a network that can be reached, a service address where nothing
// answers (tests that need the service start the local server), the storyboard "Main" and the
// launch sequence. Each test runs in a process of its own (ctest), so process-wide state starts fresh.
class AppHarness {
 public:
  explicit AppHarness(const QVariantMap& preferences = {},
                      std::optional<QString> systemLanguage = QStringLiteral("en"));

  // Loads the main interface and finishes launching, as the program does.
  void launch();

  AppDelegate* delegate() const { return sharedAppDelegate(); }
  platform::Window* mainWindow() const;

  // A copy of the application's resources in a temporary folder that the bundle then uses.
  QString useResourceCopy();

  // That copy, under a bundle identifier of this test's own, so that its keychain items are
  // nobody else's; the identifier.
  QString useOwnBundleIdentifier();

  const QTemporaryDir& folder() const { return dir_; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<trevlin::hostsim::SimulatedMac> mac_;
  std::shared_ptr<FakeNetwork> network_;
};

class SidebarViewController;

// Waits for the home screen in `window` and gives its sidebar; none when it does not come.
std::shared_ptr<SidebarViewController> homeScreenSidebar(platform::Window* window);

// Processes events until the condition holds or the time is up; whether it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// The class name of the main window's content view controller.
QString mainContentClass(platform::Window* window);

// Closes the window as its frame's close button does: the window system's close request
// reaches the native window, which hands the widget a spontaneous close event. False when the
// window is not shown.
bool closeByFrame(platform::Window* window);
