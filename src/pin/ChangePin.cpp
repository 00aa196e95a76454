/*
 * Shows a sheet that replaces one PIN with another and reports the outcome. loadWindow builds the
 * widgets and wires the buttons, then windowDidLoad fills in the texts, clears the fields and sets
 * the integer validator. submit compares the two new entries here and sends the old and new PIN to
 * CommonWS; handleUpdateResponse closes the sheet only when the service agrees. After randomPin
 * the hidden confirmation mirrors the new PIN, so the comparison in submit still holds.
 */
#include "pin/ChangePin.h"

#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PinSheets.h"
#include "pin/RandomPin.h"
#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The flag carries the state, not the notification's name: true goes out when the sheet loads and
// after each Submit, whatever that Submit led to.
void postPinProtectionOn() {
  platform::NotificationCenter::defaultCenter().post(NotificationName::pinProtectionOff, true);
}
}  // namespace

ChangePin::ChangePin(const QString& windowNibName)
    : platform::WindowController(windowNibName),
      mainWindow(platform::Application::shared().mainWindow()),
      onlyIntFormatter(new OnlyIntegerValueFormatter(this)) {}

void ChangePin::loadWindow() {
  auto* window = new platform::Window;
  window->resize(440, 340);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 20, 28, 18);
  layout->setSpacing(10);

  lblChangePin = new QLabel(content);
  lblChangePin->setObjectName(QStringLiteral("lblChangePin"));
  lblChangePin->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblChangePin);

  boxPinFields = new QFrame(content);
  boxPinFields->setObjectName(QStringLiteral("boxPinFields"));
  boxPinFields->setFixedHeight(boxHeight);
  auto* box = new QVBoxLayout(boxPinFields);
  box->setAlignment(Qt::AlignHCenter);
  oldPinTF = new QLineEdit(boxPinFields);
  oldPinTF->setObjectName(QStringLiteral("oldPinTF"));
  oldPinTF->setEchoMode(QLineEdit::Password);
  newPinTF = new VexSecureTextField(boxPinFields);
  newPinTF->setObjectName(QStringLiteral("newPinTF"));
  confirmPinTF = new QLineEdit(boxPinFields);
  confirmPinTF->setObjectName(QStringLiteral("confirmPinTF"));
  confirmPinTF->setEchoMode(QLineEdit::Password);
  btnRandomPin = new QPushButton(boxPinFields);
  btnRandomPin->setObjectName(QStringLiteral("btnRandomPin"));
  // The cast gives the list one element type; with a VexSecureTextField* among QLineEdit* the loop
  // would not compile.
  for (QLineEdit* field :
       {oldPinTF.data(), static_cast<QLineEdit*>(newPinTF.data()), confirmPinTF.data()}) {
    field->setFixedWidth(fieldWidth);
    box->addWidget(field, 0, Qt::AlignHCenter);
  }
  box->addWidget(btnRandomPin, 0, Qt::AlignHCenter);
  layout->addWidget(boxPinFields);
  layout->addStretch();

  btnCancel = new QPushButton(content);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSubmit = new QPushButton(content);
  btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
  btnSubmit->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSubmit);
  layout->addLayout(buttons);
  window->layout()->addWidget(content);

  connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(btnCancel); });
  connect(btnSubmit, &QPushButton::clicked, this, [this] { submit(btnSubmit); });
  connect(btnRandomPin, &QPushButton::clicked, this, [this] { randomPin(btnRandomPin); });
  connect(newPinTF, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (confirmPinTF->isHidden()) confirmPinTF->setText(text);
  });
  // The frame's close button does what btnCancel does.
  window->closeButtonAction = [self = QPointer<ChangePin>(this)] {
    // closeButtonAction is not tied to this object as the connections are, so the QPointer keeps a
    // late click from reaching a deleted controller.
    if (self) self->cancel(self->btnCancel);
  };
  setWindow(window);
}

void ChangePin::windowDidLoad() {
  applyLocalizedTexts();
  newPinTF->setText(QString());
  oldPinTF->setText(QString());
  confirmPinTF->setText(QString());
  // A QLineEdit does not own its validator; this one is a child of the controller, so the same
  // object can be set again in randomPin.
  newPinTF->setValidator(onlyIntFormatter);
  postPinProtectionOn();
}

void ChangePin::applyLocalizedTexts() {
  lblChangePin->setText(localized(QStringLiteral("Change Pin")));
  oldPinTF->setPlaceholderText(localized(QStringLiteral("Old Pin")));
  newPinTF->setPlaceholderText(localized(QStringLiteral("New Pin")));
  confirmPinTF->setPlaceholderText(localized(QStringLiteral("New Pin Confirm")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  btnSubmit->setText(localized(QStringLiteral("Submit")));
  btnRandomPin->setText(localized(QStringLiteral("Hidden PIN")));
  // Only the exact value "fr" widens the fields, from 240 to 280; any other setting leaves the
  // widths from loadWindow.
  if (platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage) ==
      QStringLiteral("fr")) {
    for (QLineEdit* field :
         {oldPinTF.data(), static_cast<QLineEdit*>(newPinTF.data()), confirmPinTF.data()})
      field->setFixedWidth(frenchFieldWidth);
  }
  QFont title = lblChangePin->font();
  title.setPointSizeF(18);
  title.setWeight(QFont::DemiBold);
  lblChangePin->setFont(title);
}

void ChangePin::randomPin(QObject*) {
  newPinTF->setPasswordIsVisible(false);
  // Switching the field drops its formatter.
  newPinTF->setValidator(onlyIntFormatter);
  // The hidden confirmation follows the new PIN from now on (see loadWindow), so that Submit
  // sends the drawn PIN, or what the user typed over it.
  confirmPinTF->hide();
  // The confirmation must be hidden before this line, because the textChanged handler copies the
  // drawn PIN only into a hidden field.
  newPinTF->setText(generateRandomPin());
  boxPinFields->setFixedHeight(randomPinBoxHeight);
}

void ChangePin::submit(QObject*) {
  if (newPinTF->text() != confirmPinTF->text()) {
    showAlert(ooopsText(), confirmPasswordNotMatchingText());
  } else {
    // The callback owns a share of the controller, so the object lives until the reply comes, even
    // if the user cancels first.
    auto self = sharedAs<ChangePin>();
    CommonWS::shared().updatePin(
        oldPinTF->text(), newPinTF->text(),
        [self](std::optional<BaseModel<UpdatePinModel>> reply, bool success) {
          self->handleUpdateResponse(reply, success);
        });
  }
  postPinProtectionOn();
}

// A failed call gives a general message and a refusal gives the service's own; both leave the
// sheet open for another try. Success without a reply shows nothing and stores nothing.
void ChangePin::handleUpdateResponse(const std::optional<BaseModel<UpdatePinModel>>& reply,
                                     bool success) {
  if (!success) {
    showAlert(ooopsText(), errorInPinSetupText());
    return;
  }
  if (!reply) return;
  if (!reply->status) {
    showAlert(ooopsText(), reply->msg);
    return;
  }
  // Reached only past all the checks above, so a refused change does not mark a PIN as set.
  platform::UserDefaults::standard().setBool(PreferenceKey::isPinSeted, true);
  diagnostics::line(QStringLiteral("Setup Pin Model Response - ") + reply->description());
  close();
}

void ChangePin::cancel(QObject*) {
  // Without a loaded window there is no sheet to end.
  if (!isWindowLoaded()) return;
  // mainWindow may be null or already deleted, hence the check; pin_sheets::endSheet runs in both
  // cases.
  if (mainWindow) mainWindow->endSheet(window());
  pin_sheets::endSheet(window());
}
