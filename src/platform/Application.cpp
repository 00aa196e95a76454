#include "platform/Application.h"

#include "platform/Bundle.h"
#include "platform/MacPaths.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessExit.h"
#include "platform/Storyboard.h"
#include "platform/WebView.h"
#include "platform/Window.h"
#include "platform/WindowController.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace platform {

void ApplicationDelegate::applicationDidFinishLaunching(const Notification&) {}
void ApplicationDelegate::applicationWillTerminate(const Notification&) {}
bool ApplicationDelegate::applicationShouldTerminateAfterLastWindowClosed(Application&) {
  return false;
}
bool ApplicationDelegate::applicationSupportsSecureRestorableState(Application&) { return false; }

namespace {
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] auto written = ::write(signalPipe[0], &byte, 1);
}
}  // namespace

Application::Application() {
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // Closing the last window is the delegate's decision, not Qt's.
    app->setQuitOnLastWindowClosed(false);
  }
}

Application& Application::shared() {
  static Application* instance = new Application;
  return *instance;
}

QList<Window*> Application::windows() const { return windows_; }

Window* Application::mainWindow() const {
  for (auto it = frontOrder_.crbegin(); it != frontOrder_.crend(); ++it) {
    Window* window = *it;
    if (window && window->isVisible() && window->canBecomeMainWindow()) return window;
  }
  return nullptr;
}

void Application::windowCreated(Window* window) { windows_.append(window); }

void Application::windowDestroyed(Window* window) {
  windows_.removeAll(window);
  frontOrder_.removeAll(QPointer<Window>(window));
}

void Application::windowOrderedFront(Window* window) {
  frontOrder_.removeAll(QPointer<Window>(window));
  frontOrder_.removeAll(QPointer<Window>());
  frontOrder_.append(window);
}

void Application::windowClosed(Window* window) {
  for (Window* other : windows_) {
    if (other != window && other->isVisible() && !other->isSheet()) return;
  }
  if (delegate_ && delegate_->applicationShouldTerminateAfterLastWindowClosed(*this)) terminate();
}

bool Application::launchMainInterface() {
  const QString name = Bundle::main().objectForInfoDictionaryKey("NSMainStoryboardFile").toString();
  auto storyboard = Storyboard::named(name);
  if (!storyboard) {
    std::fprintf(stderr, "No storyboard named \"%s\"\n", qPrintable(name));
    return false;
  }
  setDelegate(storyboard->makeApplicationDelegate());
  initialController_ = std::dynamic_pointer_cast<WindowController>(
      storyboard->instantiateInitialController());
  if (initialController_) initialController_->showWindow();
  if (delegate_) delegate_->applicationDidFinishLaunching({"NSApplicationDidFinishLaunchingNotification", {}});
  return true;
}

int Application::run() {
  running_ = true;
  return QCoreApplication::exec();
}

void Application::terminate() {
  if (terminating_) return;
  terminating_ = true;
  if (delegate_) delegate_->applicationWillTerminate({"NSApplicationWillTerminateNotification", {}});
  // Before run() there is no event loop to end: a request that arrives during launch (in an
  // alert's loop) would otherwise only close that loop, and the launch would go on to run.
  if (!running_) {
    exitProcess(0);
    return;
  }
  QCoreApplication::exit(0);
}

void Application::installTerminationSignalHandlers() {
  if (signalNotifier_) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  signalNotifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
  connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    [[maybe_unused]] auto got = ::read(signalPipe[1], &byte, 1);
    terminate();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

int applicationMain(int argc, char** argv) {
  // Off a Mac, the simulated Mac is laid out (or checked) while Qt starts and the first window
  // is made: its folders and files are no longer on the way. The first use of the simulated Mac
  // waits until the layout is done.
  // Qt takes the first thread that uses it for the main thread. The layout uses Qt's file
  // classes, so this thread makes itself known to Qt before the layout thread starts; a layout
  // that got there first would leave the application on a thread that Qt does not count as its
  // main one (its timers and socket notifiers then fail, and events reach deleted objects).
  QThread::currentThread();
  std::thread layout([] { MacPaths::simulatedRoot(); });
  QApplication qtApplication(argc, argv);
  Application& application = Application::shared();
  application.installTerminationSignalHandlers();
  const bool launched = application.launchMainInterface();
  layout.join();
  if (!launched) return 1;
  return application.run();
}

}  // namespace platform
