/*
 * Runs the sheet in which the user changes the user name, the device name and the password.
 * loadWindow() builds the widgets and connects the buttons; windowDidLoad() relies on those
 * widgets when it sets the texts and fills in the stored values. An update goes from the button
 * through the password comparison to the service, and updateCompleted() then closes the sheet or
 * shows an alert and leaves it open. Cancelling closes it without sending anything.
 */
#include "account/EditAccountWindowController.h"

#include "app/AppDelegate.h"
#include "common/Alerts.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The delegate is fetched once, here, and both it and its main window are tested before each use.
EditAccountWindowController::EditAccountWindowController(const QString& windowNibName)
    : platform::WindowController(windowNibName), appDel(sharedAppDelegate()) {}

void EditAccountWindowController::loadWindow() {
  auto* window = new platform::Window;
  window->resize(460, 400);
  auto* content = new QWidget(window);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(28, 24, 28, 20);

  lblEditAccount = new QLabel(content);
  lblEditAccount->setObjectName(QStringLiteral("lblEditAccount"));
  lblEditDetailAnd = new QLabel(content);
  lblEditDetailAnd->setObjectName(QStringLiteral("lblEditDetailAnd"));
  lblEditDetailAnd->setWordWrap(true);
  layout->addWidget(lblEditAccount);
  layout->addWidget(lblEditDetailAnd);

  // Makes the fields alike and gives each an object name by which it can be found; a secret one
  // hides what is typed.
  auto field = [content](const char* name, bool secret) {
    auto* edit = new QLineEdit(content);
    edit->setObjectName(QString::fromLatin1(name));
    if (secret) edit->setEchoMode(QLineEdit::Password);
    return edit;
  };
  tfUserName = field("tfUserName", false);
  tfDeviceName = field("tfDeviceName", false);
  tfEmail = field("tfEmail", false);
  tfEmail->setReadOnly(true);  // shown only: the address is not part of the update
  tfPassword = field("tfPassword", true);
  tfConfirmPassword = field("tfConfirmPassword", true);
  // The order of this list is the order of the fields from top to bottom.
  for (QLineEdit* edit : {tfUserName.data(), tfDeviceName.data(), tfEmail.data(), tfPassword.data(),
                          tfConfirmPassword.data()})
    layout->addWidget(edit);
  layout->addStretch();

  auto* buttons = new QHBoxLayout;
  btnCancel = new QPushButton(content);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnUpdate = new QPushButton(content);
  btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnUpdate);
  layout->addLayout(buttons);
  window->layout()->addWidget(content);

  // With the controller as the context object, the connection ends when the controller is
  // destroyed, so the captured pointer is not used after that.
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelTapped(btnCancel); });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { update(btnUpdate); });
  // Handed over last, when the content is complete and connected.
  setWindow(window);
}

void EditAccountWindowController::windowDidLoad() {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, NotificationName::updateChooseLanguage,
      [this](const platform::Notification& notification) {
        updateLocalizationWithNotification(notification);
      });
  // The observer hears only of later language changes, so the first texts have to be set here.
  applyLocalizedTexts();
  const auto& defaults = platform::UserDefaults::standard();
  // A value that was never stored gives an empty field. The two password fields are not filled, so
  // they start blank.
  tfUserName->setText(defaults.stringForKey(PreferenceKey::userName).value_or(QString()));
  tfDeviceName->setText(defaults.stringForKey(PreferenceKey::userDevice).value_or(QString()));
  tfEmail->setText(defaults.stringForKey(PreferenceKey::userEmail).value_or(QString()));
}

void EditAccountWindowController::updateLocalizationWithNotification(
    const platform::Notification& notification) {
  // A notification without a text as its object is ignored. The text itself is not read here: the
  // new words come from localized().
  if (notification.object.typeId() == QMetaType::QString) applyLocalizedTexts();
}

// Runs at loading and again at each language change. It sets labels, button titles and
// placeholders but not the contents of the fields, so what the user has typed survives a change of
// language.
void EditAccountWindowController::applyLocalizedTexts() {
  lblEditAccount->setText(localized(QStringLiteral("Edit Account")));
  lblEditDetailAnd->setText(localized(QStringLiteral("Edit details and update account.")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  btnUpdate->setText(localized(QStringLiteral("Update")));
  QFont title = lblEditAccount->font();
  title.setPointSizeF(18);
  title.setWeight(QFont::DemiBold);
  lblEditAccount->setFont(title);
  tfUserName->setPlaceholderText(localized(QStringLiteral("User Name")));
  tfDeviceName->setPlaceholderText(localized(QStringLiteral("Device Name")));
  tfEmail->setPlaceholderText(localized(QStringLiteral("Email")));
  tfPassword->setPlaceholderText(localized(QStringLiteral("Password")));
  tfConfirmPassword->setPlaceholderText(localized(QStringLiteral("Confirm Password")));
}

void EditAccountWindowController::btnCancelTapped(QObject*) {
  // The sheet is ended through the main window; without one the call does nothing.
  if (appDel && appDel->mainWindow) appDel->mainWindow->endSheet(window());
}

void EditAccountWindowController::update(QObject*) {
  // The comparison below treats "é" typed as one character or as "e" with a combining accent as
  // the same, but the password is sent as it was typed in the first field. Two empty fields match
  // too, and the empty password is then passed on.
  const QString password = tfPassword->text();
  const QString confirmation = tfConfirmPassword->text();
  // Canonically equivalent texts count as the same password.
  if (password.normalized(QString::NormalizationForm_C) !=
      confirmation.normalized(QString::NormalizationForm_C)) {
    showAlert(ooopsText(), passwordsDidNotMatchText());
    return;
  }
  // The callback holds this shared pointer, so the controller outlives a sheet that is closed
  // before the reply comes. A bare "this" could be gone by then. The controller must therefore be
  // owned by a shared pointer.
  auto self = sharedAs<EditAccountWindowController>();
  CommonWS::shared().updateProfile(tfUserName->text(), tfDeviceName->text(), password,
                                   [self](std::optional<BaseModel<UpdateProfile>> reply,
                                          bool decoded) { self->updateCompleted(reply, decoded); });
}

void EditAccountWindowController::updateCompleted(
    const std::optional<BaseModel<UpdateProfile>>& reply, bool decoded) {
  // The test for a reply has to stand before the look at its status. An unreadable reply, a
  // missing one and one with a false status all give the same alert, and the sheet stays open with
  // the entries in place for another try.
  if (!decoded || !reply || !reply->status) {
    showAlert(ooopsText(), profileNotUpdatedText());
    return;
  }
  if (appDel && appDel->mainWindow) appDel->mainWindow->endSheet(window());
}
