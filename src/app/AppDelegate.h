#pragma once

#include "platform/Application.h"
#include "platform/GoogleSignIn.h"
#include "platform/NotificationCenter.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

#include <QObject>
#include <QPointer>
#include <memory>

class FAQWC;
namespace platform {
class StatusItem;
class ViewController;
}  // namespace platform

// The application's delegate: holds the main window, the status item, the Google sign-in
// configuration and the block-page window; runs the launch sequence and the start routing of
// the status item.
class AppDelegate : public QObject, public platform::ApplicationDelegate {
  Q_OBJECT

 public:
  AppDelegate();
  ~AppDelegate() override;

  QPointer<platform::Window> mainWindow;
  platform::GoogleSignIn::Configuration signInConfig;
  std::shared_ptr<FAQWC> wc;
  std::unique_ptr<platform::Workspace> shared;
  platform::StatusItem* statusItem = nullptr;

  void applicationDidFinishLaunching(const platform::Notification& notification) override;
  void applicationWillTerminate(const platform::Notification& notification) override;
  bool applicationShouldTerminateAfterLastWindowClosed(platform::Application& application) override;
  bool applicationSupportsSecureRestorableState(platform::Application& application) override;

  // The status item's action.
  void showWindow(QObject* sender);
  void routeToStartScreen();
  void setMainContent(std::shared_ptr<platform::ViewController> viewController);

  // Application activations (the application blocker).
  void printMe(const platform::Notification& notification);
  // The 60-second keep-on check of the filtering DNS, and the completion of its re-apply.
  void keepDNSON();
  void reapplyCompleted(bool success);
  // Installs and loads the launch agent, then asks the other running copies to quit.
  void installLaunchAgent();

 private:
  void applyInterfaceLanguage();
  void createStatusItem();
  void restoreGoogleSignIn();
  void reapplyFilteringDNS();
};

// The application's delegate, taken once from the application object; nothing when the
// delegate is not an AppDelegate.
AppDelegate* sharedAppDelegate();
