/*
 * Builds the common PIN sheet and leaves the actions to derived classes. loadWindow makes empty
 * controls and connects them to the virtual verify, cancel and retrieveTapped; windowDidLoad then
 * adds the texts and the validator, so it relies on loadWindow having run. A derived class sends
 * the retrieval request itself and hands the outcome to handleRetrieveResponse, which brings up a
 * page controller created along with the sheet.
 */
#include "pin/PinEntrySheet.h"

#include "pin/RetrivePinPage.h"
#include "service/ReplyAcceptance.h"

#include "common/Localization.h"
#include "pin/PinSheets.h"
#include "pin/RetrivePinPage.h"
#include "platform/Window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PinEntrySheet::PinEntrySheet(const QString& windowNibName, QString retrieveButtonName,
                             platform::Window* sheetParent)
    : platform::WindowController(windowNibName),
      mainWindow(sheetParent),
      formatter(new OnlyIntegerValueFormatter(this)),
      retrievePage(std::make_shared<RetrivePinPage>(QStringLiteral("RetrivePinPage"))),
      retrieveButtonName_(std::move(retrieveButtonName)) {}

PinEntrySheet::~PinEntrySheet() = default;

void PinEntrySheet::loadWindow() {
  auto* window = new platform::Window;
  window->resize(420, 260);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 24, 28, 20);
  layout->setSpacing(12);

  lblEnterPinToVerify = new QLabel(content);
  lblEnterPinToVerify->setObjectName(QStringLiteral("lblEnterPinToVerify"));
  lblEnterPinToVerify->setAlignment(Qt::AlignCenter);
  pinTF = new QLineEdit(content);
  pinTF->setObjectName(QStringLiteral("pinTF"));
  // The PIN is a secret: typed digits show as bullets.
  pinTF->setEchoMode(QLineEdit::Password);
  retrieveButton_ = new QPushButton(content);
  // The name comes from the derived class, so sheets with the same layout can name this button
  // differently.
  retrieveButton_->setObjectName(retrieveButtonName_);
  retrieveButton_->setFlat(true);
  btnCancel = new QPushButton(content);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnVerify = new QPushButton(content);
  btnVerify->setObjectName(QStringLiteral("btnVerify"));
  btnVerify->setDefault(true);

  layout->addWidget(lblEnterPinToVerify);
  layout->addWidget(pinTF);
  layout->addWidget(retrieveButton_);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnVerify);
  layout->addLayout(buttons);
  window->layout()->addWidget(content);

  // The controller is the context of these connections, so they end when it is destroyed.
  connect(btnVerify, &QPushButton::clicked, this, [this] { verify(btnVerify); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(btnCancel); });
  connect(retrieveButton_, &QPushButton::clicked, this,
          [this] { retrieveTapped(retrieveButton_); });
  // The frame's close button is Cancel.
  window->closeButtonAction = [self = QPointer<PinEntrySheet>(this)] {
    // The action is stored in the window and may be called after the controller is gone; the
    // QPointer is then null and the click does nothing.
    if (self) self->cancel(self->btnCancel);
  };
  setWindow(window);
}

void PinEntrySheet::windowDidLoad() {
  applyLocalizedTexts();
  pinTF->setValidator(formatter);
  // Done on load, before the user can press Verify, because DisablePin sends the stored number
  // with the PIN.
  pin_sheets::raiseStoredAttemptToOne();
}

void PinEntrySheet::applyLocalizedTexts() {
  lblEnterPinToVerify->setText(localized(QStringLiteral("Enter pin to verify")));
  pinTF->setPlaceholderText(localized(QStringLiteral("Enter pin")));
  retrieveButton_->setText(localized(QStringLiteral("Retrieve my pin code by e-mail")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  btnVerify->setText(localized(QStringLiteral("Verify")));
  // Start from the label's own font, so that only size and weight change and the family stays.
  QFont title = lblEnterPinToVerify->font();
  title.setPointSizeF(18);
  title.setWeight(QFont::DemiBold);
  lblEnterPinToVerify->setFont(title);
}

void PinEntrySheet::handleRetrieveResponse(const std::optional<BaseModel<RetrievePinModel>>& reply,
                                           bool success) {
  // acceptedReply is given the line to log along with the outcome; when it returns false, the page
  // is not brought up.
  if (!acceptedReply(reply, success, retrievalDecodingErrorLine)) return;
  // This sheet is not ended here, so the PIN can still be typed into it once it has come by
  // e-mail.
  if (platform::Window* page = retrievePage->window()) page->orderFront();
}
