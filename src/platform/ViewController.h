#pragma once

#include "platform/Controller.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

namespace platform {

class Window;

// A view controller: owns a view that it builds on first use (loadView, then viewDidLoad), and
// is told when the view appears in and disappears from a visible window.
class ViewController : public Controller {
  Q_OBJECT

 public:
  explicit ViewController(QString nibName = {});
  ~ViewController() override;

  QWidget* view();
  bool isViewLoaded() const { return view_ != nullptr; }
  const QString& nibName() const { return nibName_; }

  // The window that shows this controller's view (directly or through a parent controller).
  Window* window() const;

  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  void addChildViewController(std::shared_ptr<ViewController> child);
  void removeChildViewController(ViewController* child);

  QVariant representedObject() const { return representedObject_; }
  virtual void setRepresentedObject(const QVariant& object) { representedObject_ = object; }

  bool isAppeared() const { return appeared_; }

  // Driven by the window (or the parent controller) that shows the view.
  void notifyAppear();
  void notifyDisappear();

 protected:
  virtual void loadView();
  void setView(QWidget* view);

  virtual void viewDidLoad() {}
  virtual void viewWillAppear() {}
  virtual void viewDidAppear() {}
  virtual void viewDidDisappear() {}

 private:
  QString nibName_;
  QPointer<QWidget> view_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  QVariant representedObject_;
  bool appeared_ = false;
  bool loading_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform
