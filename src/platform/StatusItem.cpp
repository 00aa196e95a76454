/*
 * Creates the tray icon of a status item on the first update that finds both a system tray and an
 * image; until then update does nothing, and later updates reuse the icon.
 */
#include "platform/StatusItem.h"

#include <QSystemTrayIcon>

namespace platform {

StatusItem::StatusItem(double length) : length_(length) {}

StatusItem::~StatusItem() { delete tray_; }

void StatusItem::update() {
  if (!QSystemTrayIcon::isSystemTrayAvailable() || button_.image.isNull()) return;
  if (!tray_) {
    tray_ = new QSystemTrayIcon;
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
      button_.performClick();
    });
  }
  tray_->setIcon(button_.image);
  tray_->setToolTip(button_.accessibilityDescription);
  tray_->show();
}

StatusBar& StatusBar::system() {
  // Lives until the process ends, past the Qt application object.
  static StatusBar* bar = new StatusBar;
  return *bar;
}

StatusItem* StatusBar::statusItem(double length) {
  // Held by unique_ptr, so pointers handed out earlier stay valid when the vector grows.
  items_.push_back(std::make_unique<StatusItem>(length));
  return items_.back().get();
}

}  // namespace platform
