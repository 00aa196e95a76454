#pragma once

#include "controls/OnlyIntegerValueFormatter.h"
#include "controls/VexSecureTextField.h"
#include "pin/PinModels.h"
#include "platform/WindowController.h"
#include "service/BaseModel.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

// The change-PIN sheet: the current PIN, the new PIN (typed or a hidden random one) and the new
// PIN again; the service decides whether the current PIN is right.
class ChangePin : public platform::WindowController {
  Q_OBJECT

 public:
  explicit ChangePin(const QString& windowNibName);

  QPointer<platform::Window> mainWindow;
  QPointer<QLineEdit> oldPinTF;
  QPointer<VexSecureTextField> newPinTF;
  QPointer<QLineEdit> confirmPinTF;
  QPointer<QLabel> lblChangePin;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnSubmit;
  QPointer<QPushButton> btnRandomPin;
  // The box that holds the three fields.
  QPointer<QFrame> boxPinFields;
  OnlyIntegerValueFormatter* onlyIntFormatter = nullptr;

  // The widths of the three fields and the height of their box.
  static constexpr int fieldWidth = 240;
  static constexpr int frenchFieldWidth = 280;
  static constexpr int boxHeight = 230;
  static constexpr int randomPinBoxHeight = 190;

  void applyLocalizedTexts();
  void cancel(QObject* sender);
  void submit(QObject* sender);
  void randomPin(QObject* sender);

  void handleUpdateResponse(const std::optional<BaseModel<UpdatePinModel>>& reply, bool success);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};
