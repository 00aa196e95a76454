/*
 * Runs a sheet with three ways out: go back, change the PIN, or remove it. Going back reports the
 * stored PIN flag to listeners of pinProtectionOff and ends the sheet; changing swaps this sheet
 * for a ChangePin one. Removing either hands over to the VerifyPin gate or, with isPinEnable off,
 * sends the removepin request from here and finishes in handleRemovePinResponse. The gate route
 * depends on the global pendingPinAction, which the gate reads once the PIN is accepted.
 */
#include "pin/PinProtectionOff.h"

#include "app/AppDelegate.h"
#include "common/Alerts.h"
#include "common/Localization.h"
#include "common/PreferenceKeys.h"
#include "pin/ChangePin.h"
#include "pin/PendingPinAction.h"
#include "pin/PinSheets.h"
#include "pin/VerifyPin.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The main window is recorded once, here, while the back and gate paths ask the app delegate for
// its own; both are checked for null before use.
PinProtectionOff::PinProtectionOff(const QString& windowNibName)
    : platform::WindowController(windowNibName),
      mainWindow(platform::Application::shared().mainWindow()),
      verifyPinWC(std::make_shared<VerifyPin>(QStringLiteral("VerifyPin"))) {}

PinProtectionOff::~PinProtectionOff() = default;

// Widgets are built without texts, which applyLocalizedTexts fills in later. The button
// connections use this as context, so Qt drops them when the controller is destroyed; the close
// action is a plain callable and needs its own QPointer check instead.
void PinProtectionOff::loadWindow() {
  auto* window = new platform::Window;
  window->resize(440, 230);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 22, 28, 20);
  layout->setSpacing(10);

  auto* top = new QHBoxLayout;
  btnBack = new QPushButton(QStringLiteral("‹"), content);
  btnBack->setObjectName(QStringLiteral("btnBack"));
  btnBack->setFlat(true);
  btnBack->setFixedWidth(32);
  top->addWidget(btnBack);
  top->addStretch();
  layout->addLayout(top);

  lblYouWantToDisable = new QLabel(content);
  lblYouWantToDisable->setObjectName(QStringLiteral("lblYouWantToDisable"));
  lblYouWantToDisable->setAlignment(Qt::AlignCenter);
  lblYouWantToDisable->setWordWrap(true);
  lblPleaseConfirmYourChoice = new QLabel(content);
  lblPleaseConfirmYourChoice->setObjectName(QStringLiteral("lblPleaseConfirmYourChoice"));
  lblPleaseConfirmYourChoice->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblYouWantToDisable);
  layout->addWidget(lblPleaseConfirmYourChoice);
  layout->addStretch();

  btnChangePin = new QPushButton(content);
  btnChangePin->setObjectName(QStringLiteral("btnChangePin"));
  btnDisablePin = new QPushButton(content);
  btnDisablePin->setObjectName(QStringLiteral("btnDisablePin"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnChangePin);
  buttons->addWidget(btnDisablePin);
  buttons->addStretch();
  layout->addLayout(buttons);
  window->layout()->addWidget(content);

  connect(btnBack, &QPushButton::clicked, this, [this] { tappedBackButton(btnBack); });
  connect(btnChangePin, &QPushButton::clicked, this, [this] { changePin(btnChangePin); });
  connect(btnDisablePin, &QPushButton::clicked, this, [this] { disablePin(btnDisablePin); });
  // The frame's close button does what btnBack does.
  window->closeButtonAction = [self = QPointer<PinProtectionOff>(this)] {
    if (self) self->tappedBackButton(self->btnBack);
  };
  setWindow(window);
}

void PinProtectionOff::windowDidLoad() {
  applyLocalizedTexts();
  appDel = sharedAppDelegate();
}

void PinProtectionOff::applyLocalizedTexts() {
  lblYouWantToDisable->setText(
      localized(QStringLiteral("You want to disable pin protection or change pin?")));
  QFont title = lblYouWantToDisable->font();
  title.setPointSizeF(17);
  title.setWeight(QFont::DemiBold);
  lblYouWantToDisable->setFont(title);
  lblPleaseConfirmYourChoice->setText(localized(QStringLiteral("Please confirm your choice")));
  btnChangePin->setText(localized(QStringLiteral("Change Pin")));
  btnDisablePin->setText(localized(QStringLiteral("Disable Pin")));
  // French gets a 12 point font on this one button; with another stored language its font is left
  // alone.
  if (platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage) ==
      QStringLiteral("fr")) {
    QFont small = btnDisablePin->font();
    small.setPointSizeF(12);
    btnDisablePin->setFont(small);
  }
}

// Going back changes no setting, so the notification carries isPinSeted as stored: with a PIN
// still set, listeners receive true.
void PinProtectionOff::tappedBackButton(QObject*) {
  platform::NotificationCenter::defaultCenter().post(
      NotificationName::pinProtectionOff,
      platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinSeted));
  if (appDel && appDel->mainWindow) appDel->mainWindow->endSheet(window());
  // Begun on another window than the recorded main window, it ends there.
  pin_sheets::endSheet(window());
}

void PinProtectionOff::changePin(QObject*) {
  // The member holds the new controller after this method returns, where a local pointer would
  // give up its share at once. This sheet is ended before the next one begins.
  tempWindow = std::make_shared<ChangePin>(QStringLiteral("ChangePin"));
  if (mainWindow) mainWindow->endSheet(window());
  if (platform::Window* main = platform::Application::shared().mainWindow())
    main->beginSheet(tempWindow->window());
}

void PinProtectionOff::disablePin(QObject*) {
  // Set before the gate opens, because VerifyPin::handleVerifyResponse chooses what to run from
  // it.
  pendingPinAction = PendingPinAction::disablePin;
  if (platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinEnable)) {
    if (!appDel || !appDel->mainWindow) return;
    appDel->mainWindow->endSheet(window());
    appDel->mainWindow->beginSheet(verifyPinWC->window());
    return;
  }
  // A shared pointer, not a QPointer, is captured here, so the controller lives until the reply
  // has been handled.
  auto self = sharedAs<PinProtectionOff>();
  ApiManager::shared().request(WebService::removepin, {}, &CommonWS::printApiError,
                               [self](const std::optional<QByteArray>& body) {
                                 CommonWS::shared().handleRemovePinResponse(
                                     body, [self](std::optional<DisablePinModel> reply, bool ok) {
                                       self->handleRemovePinResponse(reply, ok);
                                     });
                               });
}

// The stored flag is cleared before the alert, so it is already false when listeners hear of the
// change from the alert's callback. A failed or empty reply leaves flag and sheet as they were.
void PinProtectionOff::handleRemovePinResponse(const std::optional<DisablePinModel>& reply,
                                               bool success) {
  if (!success || !reply) return;
  platform::UserDefaults::standard().setBool(PreferenceKey::isPinSeted, false);
  QPointer<PinProtectionOff> self(this);
  showAlert(reply->msg, QString(), [self] {
    platform::NotificationCenter::defaultCenter().post(NotificationName::pinProtectionOff, false);
    if (self && self->mainWindow) self->mainWindow->endSheet(self->window());
  });
}
