#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>

namespace platform {

// A workspace object: the desktop's view of applications. Each object has a notification
// centre of its own on which application activations are announced.
class Workspace : public QObject {
  Q_OBJECT

 public:
  static inline const QString didActivateApplicationNotification =
      QStringLiteral("NSWorkspaceDidActivateApplicationNotification");

  Workspace();
  ~Workspace() override;

  NotificationCenter& notificationCenter() { return center_; }

 private:
  NotificationCenter center_;
};

}  // namespace platform
