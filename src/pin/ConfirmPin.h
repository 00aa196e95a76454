#pragma once

#include "platform/WindowController.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// The confirmation sheet: the user types the PIN being set again before the waiting time is
// chosen (Yes), or goes back to the set-up window (No).
class ConfirmPin : public platform::WindowController {
  Q_OBJECT

 public:
  explicit ConfirmPin(const QString& windowNibName = QStringLiteral("ConfirmPin"));

  platform::WindowControllerPtr wc;
  QPointer<QLineEdit> confirmPinTF;
  QPointer<QPushButton> btnYes;
  QPointer<QPushButton> btnNo;

  void yes(QObject* sender);
  void no(QObject* sender);
  void confirmPin(QObject* sender);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
