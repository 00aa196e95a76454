#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSystemTrayIcon;

namespace platform {

// The button of a status item: an image and an action run when it is clicked.
class StatusBarButton {
 public:
  QIcon image;
  QString accessibilityDescription;
  std::function<void(QObject* sender)> action;

  void performClick() const {
    if (action) action(nullptr);
  }
};

// An item in the system status area: a tray icon where the desktop has a tray. Its button's
// action can always be performed, with or without a tray.
class StatusItem : public QObject {
  Q_OBJECT

 public:
  static constexpr double variableLength = -1;

  explicit StatusItem(double length);
  ~StatusItem() override;

  double length() const { return length_; }
  StatusBarButton* button() { return &button_; }
  // Applies the button's image and description to the tray icon and shows it.
  void update();
  QSystemTrayIcon* trayIcon() const { return tray_; }

 private:
  double length_;
  StatusBarButton button_;
  QSystemTrayIcon* tray_ = nullptr;
};

class StatusBar {
 public:
  static StatusBar& system();
  StatusItem* statusItem(double length);
  const std::vector<std::unique_ptr<StatusItem>>& items() const { return items_; }

 private:
  std::vector<std::unique_ptr<StatusItem>> items_;
};

}  // namespace platform
