/*
 * Takes a new six-digit PIN, typed or drawn at random, stores it in the keychain and moves on to
 * the waiting-time sheet. Whether the field is visible doubles as state: RandomPin hides it, and
 * controlTextDidChange takes a hidden field to mean that a drawn PIN is there and must be dropped
 * as soon as the user types. setPin treats both kinds of PIN alike, through the field's text, and
 * begins the next sheet after the keychain write has succeeded.
 */
#include "pin/PinProtectionWC.h"

#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PinSheets.h"
#include "pin/RandomPin.h"
#include "pin/setWaitingTimeWC.h"
#include "platform/Application.h"
#include "platform/Keychain.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PinProtectionWC::PinProtectionWC(const QString& windowNibName)
    : platform::WindowController(windowNibName),
      onlyIntFormatter(new OnlyIntegerValueFormatter(this)) {}

// Six digits, the length setPin demands. A placeholder is not part of the field's text, so an
// untouched field reads as empty and is refused.
QString PinProtectionWC::pinPlaceholder() { return QStringLiteral("123456"); }

void PinProtectionWC::loadWindow() {
  auto* window = new platform::Window;
  window->resize(460, 330);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 24, 28, 20);
  layout->setSpacing(10);

  lblAssign4DigitPin = new QLabel(content);
  lblAssign4DigitPin->setObjectName(QStringLiteral("lblAssign4DigitPin"));
  lblAssign4DigitPin->setAlignment(Qt::AlignCenter);
  lblYouTrustToDoThis = new QLabel(content);
  lblYouTrustToDoThis->setObjectName(QStringLiteral("lblYouTrustToDoThis"));
  lblYouTrustToDoThis->setAlignment(Qt::AlignCenter);
  PinTextField = new VexSecureTextField(content);
  PinTextField->setObjectName(QStringLiteral("PinTextField"));
  btnRandomPin = new QPushButton(content);
  btnRandomPin->setObjectName(QStringLiteral("btnRandomPin"));
  lblChooseAPinCode = new QLabel(content);
  lblChooseAPinCode->setObjectName(QStringLiteral("lblChooseAPinCode"));
  lblChooseAPinCode->setWordWrap(true);
  btnCancel = new QPushButton(content);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSetPin = new QPushButton(content);
  btnSetPin->setObjectName(QStringLiteral("btnSetPin"));
  btnSetPin->setDefault(true);

  layout->addWidget(lblAssign4DigitPin);
  layout->addWidget(lblYouTrustToDoThis);
  layout->addWidget(PinTextField);
  layout->addWidget(btnRandomPin);
  layout->addWidget(lblChooseAPinCode);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSetPin);
  layout->addLayout(buttons);
  window->layout()->addWidget(content);

  connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(btnCancel); });
  connect(btnSetPin, &QPushButton::clicked, this, [this] { setPin(btnSetPin); });
  connect(btnRandomPin, &QPushButton::clicked, this, [this] { RandomPin(btnRandomPin); });
  // The frame's close button does what btnCancel does.
  window->closeButtonAction = [self = QPointer<PinProtectionWC>(this)] {
    if (self) self->cancel(self->btnCancel);
  };
  setWindow(window);
}

void PinProtectionWC::windowDidLoad() {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, NotificationName::updateChooseLanguage,
      [this](const platform::Notification& notification) {
        updateLocalizationWithNotification(notification);
      });
  applyLocalizedTexts();
  // Edits by the user only (not the text set here) count as typing.
  connect(PinTextField, &QLineEdit::textEdited, this, [this] { controlTextDidChange(); });
  PinTextField->setText(QString());
  PinTextField->setPlaceholderText(pinPlaceholder());
  PinTextField->setPasswordIsVisible(true);
  PinTextField->setDisplayToggleButton(false);
  PinTextField->setValidator(onlyIntFormatter);
  PinTextField->setFocus();
  QPalette palette = btnRandomPin->palette();
  // fromRgbF takes fractions of one, so 136 / 255 is about 0.53 and 90 / 255 about 0.35: an orange
  // of 255, 136, 90 in bytes.
  palette.setColor(QPalette::ButtonText, QColor::fromRgbF(1.0f, 136.0f / 255, 90.0f / 255, 1.0f));
  btnRandomPin->setPalette(palette);
}

void PinProtectionWC::applyLocalizedTexts() {
  lblAssign4DigitPin->setText(localized(QStringLiteral("Assign 6 Digit Pin")));
  QFont title = lblAssign4DigitPin->font();
  title.setPointSizeF(17);
  title.setWeight(QFont::DemiBold);
  lblAssign4DigitPin->setFont(title);
  lblYouTrustToDoThis->setText(localized(QStringLiteral("You Trust to do this")));
  btnRandomPin->setText(localized(QStringLiteral("Hidden PIN")));
  lblChooseAPinCode->setText(
      localized(QStringLiteral("Choose a pin code at random to be sure to forget it. At the next "
                               "step, you can set a waiting period to get it back")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  btnSetPin->setText(localized(QStringLiteral("Set Pin")));
}

// The payload is only tested for being a string; the new texts come from localized(), and a
// notification with another payload type is ignored.
void PinProtectionWC::updateLocalizationWithNotification(
    const platform::Notification& notification) {
  if (notification.object.typeId() == QMetaType::QString) applyLocalizedTexts();
}

void PinProtectionWC::RandomPin(QObject*) {
  // The hidden field carries no formatter, so that any keystroke reaches controlTextDidChange,
  // which shows the field again with its formatter.
  PinTextField->setPasswordIsVisible(false);
  // setText does not emit textEdited, so filling in the draw does not trigger
  // controlTextDidChange, which would wipe it at once.
  PinTextField->setText(generateRandomPin());
}

// In a visible field the user's edit stands. In a hidden one the whole content goes, the new
// keystroke included: after a draw of 482913, typing 7 leaves an empty visible field, and the next
// digit starts a fresh PIN.
void PinProtectionWC::controlTextDidChange() {
  if (PinTextField->passwordIsVisible()) return;
  PinTextField->setPasswordIsVisible(true);
  PinTextField->setValidator(onlyIntFormatter);
  PinTextField->setText(QString());
  PinTextField->setFocus();
}

void PinProtectionWC::setPin(QObject*) {
  const QString pin = PinTextField->text();
  // The formatter governs which characters are typed, so the length is what is checked here: 12345
  // or an empty field brings the alert, and the field keeps its text for correction.
  if (pin.size() != 6) {
    showAlert(ooopsText(), assignSixDigitPinText());
    return;
  }
  // Without the PIN in the keychain the waiting-time sheet could set nothing.
  if (!platform::Keychain::write(KeychainItem::pin, pin)) {
    showAlert(ooopsText(), errorInPinSetupText());
    return;
  }
  // Cleared once the keychain holds the PIN, so the closed window does not keep it in its field.
  PinTextField->setText(QString());
  close();
  wc = std::make_shared<setWaitingTimeWC>(QStringLiteral("setWaitingTimeWC"));
  if (platform::Window* main = platform::Application::shared().mainWindow())
    main->beginSheet(wc->window());
}

// Writes nothing, so a PIN already in the keychain stays as it was.
void PinProtectionWC::cancel(QObject*) { close(); }

void PinProtectionWC::PinAction(QObject*) { diagnostics::line(QStringLiteral("acted")); }
