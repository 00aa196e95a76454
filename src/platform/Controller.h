#pragma once

#include <QObject>
#include <memory>

namespace platform {

// Base of window and view controllers. Controllers are shared objects: whoever needs one alive
// holds a std::shared_ptr (the window its content, a holder, a scheduled block), and weak
// references are std::weak_ptr or QPointer.
class Controller : public QObject, public std::enable_shared_from_this<Controller> {
  Q_OBJECT

 public:
  explicit Controller(QObject* parent = nullptr) : QObject(parent) {}
  ~Controller() override = default;

  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }
};

using ControllerPtr = std::shared_ptr<Controller>;

}  // namespace platform
