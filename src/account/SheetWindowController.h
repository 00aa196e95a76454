#pragma once

#include "platform/WindowController.h"

#include <QString>

// A sheet window of the account screens: a title and a Cancel button that closes the sheet.
// A sheet held by the sheet presenter is closed through it; one begun directly is ended on the
// window that carries it.
class SheetWindowController : public platform::WindowController {
  Q_OBJECT

 public:
  SheetWindowController(QString title, platform::WindowControllerPtr& holder);

  void btnCancelTapped(QObject* sender);

 protected:
  void loadWindow() override;

 private:
  QString title_;
  platform::WindowControllerPtr& holder_;
};
