/*
 * Builds the waiting-time sheet, keeps the chosen number of hours and sends it to the service
 * together with the PIN. The widgets must exist before windowDidLoad, which fills in their texts
 * and moves the PIN from the keychain into memory. Pressing a choice only changes the hours; the
 * request goes out when Set Time is pressed. A failed or refused request keeps both the PIN and
 * the sheet, so the user can try again, while success and Cancel drop the PIN and close.
 */
#include "pin/setWaitingTimeWC.h"

#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PinSheets.h"
#include "platform/Keychain.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The value of "time" for each choice, by tag; the last is forever (7300 days).
const char* const hoursByTag[] = {"12", "24", "48", "175200"};
}  // namespace

setWaitingTimeWC::setWaitingTimeWC(const QString& windowNibName)
    : platform::WindowController(windowNibName) {}

void setWaitingTimeWC::loadWindow() {
  auto* window = new platform::Window;
  window->resize(460, 250);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(24, 16, 24, 14);
  layout->setSpacing(8);

  lblSetWaitingTime = new QLabel(content);
  lblSetWaitingTime->setObjectName(QStringLiteral("lblSetWaitingTime"));
  lblSetWaitingTime->setAlignment(Qt::AlignCenter);
  lblSetTheWaitingTimeBefore = new QLabel(content);
  lblSetTheWaitingTimeBefore->setObjectName(QStringLiteral("lblSetTheWaitingTimeBefore"));
  lblSetTheWaitingTimeBefore->setWordWrap(true);
  lblSetTheWaitingTimeBefore->setAlignment(Qt::AlignCenter);

  timingStackView = new QWidget(content);
  timingStackView->setObjectName(QStringLiteral("timingStackView"));
  auto* stack = new QHBoxLayout(timingStackView);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(12);
  // A button group is exclusive by default, so checking one choice unchecks the others.
  auto* group = new QButtonGroup(timingStackView);
  int tag = 0;
  // The order of this list sets the tags, and a tag is an index into hoursByTag, so both must keep
  // the same order: btn48Hours is third, gets tag 2 and stands for "48".
  for (QPointer<QPushButton>* button : {&btn12Hours, &btn24Hours, &btn48Hours, &btnForever}) {
    *button = new QPushButton(timingStackView);
    (*button)->setCheckable(true);
    (*button)->setProperty("tag", tag++);
    group->addButton(*button);
    stack->addWidget(*button);
    // The button itself is captured, since the loop variable moves on to the next one. Only a
    // click runs selectedHours: the setChecked call below emits no clicked signal, so the button
    // checked there has to agree with the initial value of hours, "12".
    connect(*button, &QPushButton::clicked, this, [this, b = button->data()] { selectedHours(b); });
  }
  btn12Hours->setObjectName(QStringLiteral("btn12Hours"));
  btn24Hours->setObjectName(QStringLiteral("btn24Hours"));
  btn48Hours->setObjectName(QStringLiteral("btn48Hours"));
  btnForever->setObjectName(QStringLiteral("btnForever"));
  // The choice the value starts with.
  btn12Hours->setChecked(true);

  lblIfYouChoose = new QLabel(content);
  lblIfYouChoose->setObjectName(QStringLiteral("lblIfYouChoose"));
  lblIfYouChoose->setWordWrap(true);
  btnCancel = new QPushButton(content);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSetTheTime = new QPushButton(content);
  btnSetTheTime->setObjectName(QStringLiteral("btnSetTheTime"));
  btnSetTheTime->setDefault(true);

  layout->addWidget(lblSetWaitingTime);
  layout->addWidget(lblSetTheWaitingTimeBefore);
  layout->addWidget(timingStackView);
  layout->addWidget(lblIfYouChoose);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSetTheTime);
  layout->addLayout(buttons);
  window->layout()->addWidget(content);

  connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(btnCancel); });
  connect(btnSetTheTime, &QPushButton::clicked, this, [this] { setTime(btnSetTheTime); });
  // The frame's close button does what btnCancel does.
  window->closeButtonAction = [self = QPointer<setWaitingTimeWC>(this)] {
    // The window stores this action, and the guard makes it do nothing once the controller is
    // gone.
    if (self) self->cancel(self->btnCancel);
  };
  setWindow(window);
}

void setWaitingTimeWC::windowDidLoad() {
  applyLocalizedTexts();
  // Read before the item is removed, as the keychain cannot supply it afterwards. If pin_ ends up
  // empty, setTime sends nothing.
  pin_ = platform::Keychain::read(KeychainItem::pin);
  platform::Keychain::remove(KeychainItem::pin);
}

void setWaitingTimeWC::applyLocalizedTexts() {
  lblSetWaitingTime->setText(localized(QStringLiteral("Set Waiting Time")));
  lblSetTheWaitingTimeBefore->setText(localized(QStringLiteral(
      "Set the waiting time before the unlock digit pin code is sent by email to you")));
  btn12Hours->setText(localized(QStringLiteral("12 hours")));
  btn24Hours->setText(localized(QStringLiteral("24 hours")));
  btn48Hours->setText(localized(QStringLiteral("48 hours")));
  btnForever->setText(localized(QStringLiteral("Forever *")));
  lblIfYouChoose->setText(localized(QStringLiteral(
      "If you choose the FOREVER option, know that the only way to get the pin code will be to "
      "chat with a terapiste on the live chat")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  btnSetTheTime->setText(localized(QStringLiteral("Set Time")));

  QPointer<setWaitingTimeWC> self(this);
  // The adjustments for French run on a later turn of the main queue, when the controller or its
  // window may be gone, hence both checks. They narrow the gap between the choices from 12 to 5,
  // make the Set Time font smaller and widen the window from 460 to 500.
  platform::MainQueue::async([self] {
    if (!self || !self->isWindowLoaded()) return;
    const auto language =
        platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage);
    // With no language stored the optional is empty, which also differs from "fr", so the standard
    // layout stays.
    if (language != QStringLiteral("fr")) return;
    if (auto* stack = self->timingStackView ? self->timingStackView->layout() : nullptr)
      stack->setSpacing(5);
    QFont font = self->btnSetTheTime->font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Normal);
    self->btnSetTheTime->setFont(font);
    self->window()->resize(500, 250);
  });

  QFont title = lblSetWaitingTime->font();
  title.setPointSizeF(18);
  title.setWeight(QFont::DemiBold);
  lblSetWaitingTime->setFont(title);
}

void setWaitingTimeWC::selectedHours(QObject* sender) {
  if (!sender) return;
  bool ok = false;
  const int tag = sender->property("tag").toInt(&ok);
  // A sender without a usable tag leaves the hours unchanged. The ok flag matters because a
  // missing property converts to 0, which would otherwise pick "12". Tag 3 passes the check and
  // gives "175200", which is 7300 days of 24 hours.
  if (!ok || tag < 0 || tag >= int(std::size(hoursByTag))) return;
  hours = QString::fromLatin1(hoursByTag[tag]);
}

// Does nothing without a PIN. Unlike a guarded pointer, the shared one held by the callback keeps
// this controller alive until the reply, so a set-up the service accepted is recorded even if the
// sheet was closed meanwhile.
void setWaitingTimeWC::setTime(QObject*) {
  if (!pin_) return;
  auto self = sharedAs<setWaitingTimeWC>();
  CommonWS::shared().setupPin(hours, *pin_,
                              [self](std::optional<BaseModel<SetupPinModel>> reply, bool success) {
                                self->handleSetupResponse(reply, success);
                              });
}

void setWaitingTimeWC::handleSetupResponse(const std::optional<BaseModel<SetupPinModel>>& reply,
                                           bool success) {
  if (!success) {
    showAlert(ooopsText(), errorInPinSetupText());
    return;
  }
  // Without a reply nothing is known about the set-up, so nothing is recorded and the PIN is kept.
  if (!reply) return;
  if (!reply->status) {
    showAlert(ooopsText(), reply->msg);
    return;
  }
  // Stored before the notification is posted, so that an observer reading the setting already
  // finds it true.
  platform::UserDefaults::standard().setBool(PreferenceKey::isPinSeted, true);
  platform::NotificationCenter::defaultCenter().post(NotificationName::pinProtectionOff, true);
  diagnostics::line(QStringLiteral("Setup Pin Model Response - ") + reply->description());
  pin_.reset();
  close();
}

// The keychain item went when the sheet loaded, so after this the PIN must be handed over afresh
// to a new sheet.
void setWaitingTimeWC::cancel(QObject*) {
  pin_.reset();
  close();
}
