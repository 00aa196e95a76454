#include "platform/WindowController.h"

#include "platform/Window.h"

#include <QCoreApplication>

namespace platform {

WindowController::WindowController(QString windowNibName)
    : windowNibName_(std::move(windowNibName)) {}

WindowController::~WindowController() {
  if (!window_ || !QCoreApplication::instance()) return;
  // A window on screen or carried as a sheet outlives its controller, as windows do on the
  // desktop: it goes once it is closed or its sheet ends.
  if (window_->isVisible() || window_->isSheet()) {
    window_->releaseWhenClosed();
    return;
  }
  // Not on screen: it goes on the next turn of the event loop, since it may be in the middle
  // of handling one of its own events.
  window_->deleteLater();
}

Window* WindowController::window() {
  if (!window_ && !loading_) {
    loading_ = true;
    loadWindow();
    if (!window_) setWindow(new Window);
    loading_ = false;
    windowDidLoad();
  }
  return window_;
}

void WindowController::loadWindow() { setWindow(new Window); }

void WindowController::setWindow(Window* window) {
  if (window_ == window) return;
  delete window_.data();
  window_ = window;
}

ViewControllerPtr WindowController::contentViewController() const {
  return window_ ? window_->contentViewController() : nullptr;
}

void WindowController::setContentViewController(ViewControllerPtr controller) {
  if (Window* w = window()) w->setContentViewController(std::move(controller));
}

void WindowController::showWindow(QObject*) {
  if (Window* w = window()) w->makeKeyAndOrderFront();
}

void WindowController::close() {
  if (window_) window_->close();
}

}  // namespace platform
