/*
 * Declares a sheet controller whose buttons, made in loadWindow, lead to changePin, disablePin or
 * tappedBackButton.
 */
#pragma once

#include "pin/PinModels.h"
#include "platform/WindowController.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>

class AppDelegate;
class VerifyPin;

// The sheet that turns PIN protection off or changes the PIN.
class PinProtectionOff : public platform::WindowController {
  Q_OBJECT

 public:
  explicit PinProtectionOff(const QString& windowNibName);
  ~PinProtectionOff() override;

  // Qt parents own the widgets; a QPointer turns null when its widget is destroyed.
  QPointer<QLabel> lblYouWantToDisable;
  QPointer<QLabel> lblPleaseConfirmYourChoice;
  QPointer<QPushButton> btnChangePin;
  QPointer<QPushButton> btnDisablePin;
  QPointer<QPushButton> btnBack;
  QPointer<AppDelegate> appDel;
  QPointer<platform::Window> mainWindow;
  // Holds the ChangePin controller begun by changePin; the next call replaces it.
  platform::WindowControllerPtr tempWindow;
  // Made with this sheet and reused when disablePin asks for the PIN.
  std::shared_ptr<VerifyPin> verifyPinWC;

  void applyLocalizedTexts();
  void tappedBackButton(QObject* sender);
  void changePin(QObject* sender);
  void disablePin(QObject* sender);

  void handleRemovePinResponse(const std::optional<DisablePinModel>& reply, bool success);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
