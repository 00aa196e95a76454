#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "platform/Window.h"

class QSocketNotifier;

namespace platform {

class Application;
class WindowController;
struct Notification;

// What the application tells its delegate.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(const Notification& notification);
  virtual void applicationWillTerminate(const Notification& notification);
  virtual bool applicationShouldTerminateAfterLastWindowClosed(Application& application);
  virtual bool applicationSupportsSecureRestorableState(Application& application);
};

// The application object: its delegate, its windows, its activation policy and its life.
class Application : public QObject {
  Q_OBJECT

 public:
  enum class ActivationPolicy { regular, accessory, prohibited };

  static Application& shared();

  ApplicationDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(std::shared_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  ActivationPolicy activationPolicy() const { return policy_; }
  void setActivationPolicy(ActivationPolicy policy) { policy_ = policy; }

  // Every window that exists, in the order they were made.
  QList<Window*> windows() const;
  // The window that is main now: the one most recently brought to the front or activated that
  // can be main and is visible.
  Window* mainWindow() const;

  // Loads the main interface named by the Info dictionary's "NSMainStoryboardFile": the
  // delegate, the initial window controller (kept for the life of the process), shows the
  // window and reports the end of launching.
  bool launchMainInterface();

  // Runs the event loop until terminate; the result is the exit status.
  int run();
  // Tells the delegate the application will terminate, then ends the event loop; during
  // launch, before run(), it ends the process at once.
  void terminate();
  // SIGTERM and SIGINT go through terminate().
  void installTerminationSignalHandlers();

  // Window bookkeeping, called by Window.
  void windowCreated(Window* window);
  void windowDestroyed(Window* window);
  void windowOrderedFront(Window* window);
  void windowClosed(Window* window);

 private:
  Application();

  std::shared_ptr<ApplicationDelegate> delegate_;
  std::shared_ptr<WindowController> initialController_;
  ActivationPolicy policy_ = ActivationPolicy::regular;
  QList<Window*> windows_;
  QList<QPointer<Window>> frontOrder_;
  QSocketNotifier* signalNotifier_ = nullptr;
  bool terminating_ = false;
  bool running_ = false;
};

// The process entry: makes the Qt application, loads the main interface and runs.
int applicationMain(int argc, char** argv);

}  // namespace platform
