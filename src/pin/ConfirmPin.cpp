/*
 * Compares a retyped PIN with the one in the keychain and leads on to another sheet. The controls
 * get their texts in loadWindow, and windowDidLoad then clears the field and sets its hint. yes
 * goes on to the waiting time only on a match, while no returns to the set-up window without any
 * check. In both cases this window closes first and the next controller is kept in wc.
 */
#include "pin/ConfirmPin.h"

#include "common/Alerts.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PinProtectionWC.h"
#include "pin/PinSheets.h"
#include "pin/setWaitingTimeWC.h"
#include "platform/Application.h"
#include "platform/Keychain.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ConfirmPin::ConfirmPin(const QString& windowNibName) : platform::WindowController(windowNibName) {}

void ConfirmPin::loadWindow() {
  auto* window = new platform::Window;
  window->resize(420, 200);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 24, 28, 20);
  auto* title = new QLabel(localized(QStringLiteral("Confirm Pin")), content);
  title->setObjectName(QStringLiteral("lblConfirmPin"));
  title->setAlignment(Qt::AlignCenter);
  confirmPinTF = new QLineEdit(content);
  confirmPinTF->setObjectName(QStringLiteral("confirmPinTF"));
  confirmPinTF->setEchoMode(QLineEdit::Password);
  btnNo = new QPushButton(localized(QStringLiteral("No")), content);
  btnNo->setObjectName(QStringLiteral("btnNo"));
  btnYes = new QPushButton(localized(QStringLiteral("Yes")), content);
  btnYes->setObjectName(QStringLiteral("btnYes"));
  btnYes->setDefault(true);
  layout->addWidget(title);
  layout->addWidget(confirmPinTF);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnNo);
  buttons->addWidget(btnYes);
  layout->addLayout(buttons);
  window->layout()->addWidget(content);
  connect(btnYes, &QPushButton::clicked, this, [this] { yes(btnYes); });
  connect(btnNo, &QPushButton::clicked, this, [this] { no(btnNo); });
  connect(confirmPinTF, &QLineEdit::returnPressed, this, [this] { confirmPin(confirmPinTF); });
  setWindow(window);
}

void ConfirmPin::windowDidLoad() {
  confirmPinTF->setText(QString());
  confirmPinTF->setPlaceholderText(PinProtectionWC::pinPlaceholder());
}

void ConfirmPin::yes(QObject*) {
  const auto pin = platform::Keychain::read(KeychainItem::pin);
  // A missing keychain entry counts as a mismatch. The texts are compared, not their number
  // values, so 0123 does not match 123.
  if (!pin || confirmPinTF->text() != *pin) {
    showAlert(ooopsText(), QStringLiteral("Pin not matched"));
    return;
  }
  close();
  // The member keeps the new controller alive after this method returns; a local pointer would be
  // released on return.
  wc = std::make_shared<setWaitingTimeWC>(QStringLiteral("setWaitingTimeWC"));
  if (platform::Window* main = platform::Application::shared().mainWindow())
    main->beginSheet(wc->window());
}

void ConfirmPin::no(QObject*) {
  close();
  // This replaces whatever controller wc held. Without a main window it is still made, but no
  // sheet opens.
  wc = std::make_shared<PinProtectionWC>(QStringLiteral("PinProtectionWC"));
  if (platform::Window* main = platform::Application::shared().mainWindow())
    main->beginSheet(wc->window());
}

void ConfirmPin::confirmPin(QObject*) {}
