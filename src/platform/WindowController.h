#pragma once

#include "platform/Controller.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QPointer>

namespace platform {

// Owns one window, made on first use of window(): loadWindow builds it (the interface named by
// the window nib), then windowDidLoad runs.
class WindowController : public Controller {
  Q_OBJECT

 public:
  explicit WindowController(QString windowNibName = {});
  ~WindowController() override;

  Window* window();
  bool isWindowLoaded() const { return window_ != nullptr; }
  const QString& windowNibName() const { return windowNibName_; }

  ViewControllerPtr contentViewController() const;
  void setContentViewController(ViewControllerPtr controller);

  // Loads the window if needed and brings it to the front as the key window.
  virtual void showWindow(QObject* sender = nullptr);
  void close();

 protected:
  // Builds the window; the default is an empty Window. Subclasses build their interface here
  // (or in windowDidLoad) and call setWindow.
  virtual void loadWindow();
  void setWindow(Window* window);
  virtual void windowDidLoad() {}

 private:
  QString windowNibName_;
  QPointer<Window> window_;
  bool loading_ = false;
};

using WindowControllerPtr = std::shared_ptr<WindowController>;

}  // namespace platform
