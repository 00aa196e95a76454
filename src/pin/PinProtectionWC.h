#pragma once

#include "controls/OnlyIntegerValueFormatter.h"
#include "controls/VexSecureTextField.h"
#include "platform/NotificationCenter.h"
#include "platform/WindowController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>

// The PIN set-up window: the user types six digits (shown while typed) or draws a hidden random
// PIN; Set Pin keeps it in the keychain item "pin" and opens the waiting-time sheet, which
// registers it with the service.
class PinProtectionWC : public platform::WindowController {
  Q_OBJECT

 public:
  explicit PinProtectionWC(const QString& windowNibName);

  platform::WindowControllerPtr wc;
  QPointer<VexSecureTextField> PinTextField;
  QPointer<QLabel> lblAssign4DigitPin;
  QPointer<QLabel> lblYouTrustToDoThis;
  QPointer<QPushButton> btnRandomPin;
  QPointer<QLabel> lblChooseAPinCode;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnSetPin;
  OnlyIntegerValueFormatter* onlyIntFormatter = nullptr;

  void applyLocalizedTexts();
  void updateLocalizationWithNotification(const platform::Notification& notification);
  void cancel(QObject* sender);
  void setPin(QObject* sender);
  void RandomPin(QObject* sender);
  void PinAction(QObject* sender);
  // The PIN field's text was changed by the user.
  void controlTextDidChange();

  // The sample shown in the empty PIN field.
  static QString pinPlaceholder();

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
