/*
 * Asks for the password of the e-mail address stored in the preferences and signs the user in with
 * it. The request's reply passes through CommonWS to passwordLoginCompleted, which either lets the
 * user try again, returns to the sign-in sheet, or stores the session and, once the URL sync calls
 * back, swaps in the home screen. Closing the sheet can release this screen, so the steps that
 * outlast it hold a shared pointer to the screen or use local values only.
 */
#include "account/PasswordViewController.h"

#include "account/AccountSupport.h"
#include "app/AppDelegate.h"
#include "app/CommmonFunction.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "platform/UserDefaults.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PasswordViewController::PasswordViewController()
    : appDel(sharedAppDelegate()),
      initialStoryBoard(platform::Storyboard::named(QStringLiteral("Main"))) {}

void PasswordViewController::loadView() {
  // Parent of the widgets made below, directly or through the layouts, so they are deleted
  // together with it.
  auto* view = new QWidget;
  view->setFixedSize(420, 300);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(32, 24, 32, 20);
  lblTrevlinPassword = new QLabel(view);
  lblTrevlinPassword->setObjectName(QStringLiteral("lblTrevlinPassword"));
  lblTrevlinPassword->setAlignment(Qt::AlignCenter);
  lblYourEmailIsAssociated = new QLabel(view);
  lblYourEmailIsAssociated->setObjectName(QStringLiteral("lblYourEmailIsAssociated"));
  lblYourEmailIsAssociated->setAlignment(Qt::AlignCenter);
  lblYourEmailIsAssociated->setWordWrap(true);
  passwordTF = new QLineEdit(view);
  passwordTF->setObjectName(QStringLiteral("passwordTF"));
  passwordTF->setEchoMode(QLineEdit::Password);
  btnForget = new QPushButton(view);
  btnForget->setObjectName(QStringLiteral("btnForget"));
  btnForget->setFlat(true);
  btnSignIn = new QPushButton(view);
  btnSignIn->setObjectName(QStringLiteral("btnSignIn"));
  btnSignIn->setDefault(true);
  btnCancel = new QPushButton(view);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));

  layout->addWidget(lblTrevlinPassword);
  layout->addWidget(lblYourEmailIsAssociated);
  layout->addWidget(passwordTF);
  layout->addWidget(btnForget, 0, Qt::AlignRight);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSignIn);
  layout->addLayout(buttons);

  // The link under the field closes this sheet before the reset sheet comes.
  connect(btnForget, &QPushButton::clicked, this, [this] { forgetAction(btnForget); });
  // Each handler gets its own button as the sender, which is how the sign-in and cancel steps know
  // what to disable.
  connect(btnSignIn, &QPushButton::clicked, this, [this] { signInButton(btnSignIn); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { cancelButton(btnCancel); });
  setView(view);
}

// The texts wait until the view is loaded, because applyLocalizedTexts writes to widgets that
// loadView creates.
void PasswordViewController::viewDidLoad() { applyLocalizedTexts(); }

void PasswordViewController::applyLocalizedTexts() {
  lblTrevlinPassword->setText(passwordTitleText());
  lblYourEmailIsAssociated->setText(emailAssociatedText());
  passwordTF->setPlaceholderText(localized(QStringLiteral("Enter Password")));
  setUnderlinedTitle(btnForget, localized(QStringLiteral("Forgot?")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  btnSignIn->setText(localized(QStringLiteral("Sign In")));
  setSheetTitleFont(lblTrevlinPassword);
}

// Opens the reset window and leaves this sheet as it is, unlike forgetAction, which closes the
// sheet first.
void PasswordViewController::forgotPWAction(QObject*) {
  CommmonFunction::shared().showResetPasswordWindow();
}

void PasswordViewController::forgetAction(QObject*) {
  dismissPasswordSheet(&CommmonFunction::showResetPasswordWindow);
}

void PasswordViewController::cancelButton(QObject* sender) {
  auto self = sharedAs<PasswordViewController>();  // closing the sheet releases the screen
  CommmonFunction::shared().closeSheet(passwordSheet);
  // Still valid after the sheet has closed, because self holds the screen until the method
  // returns.
  if (auto* button = qobject_cast<QAbstractButton*>(sender)) button->setEnabled(false);
  CommmonFunction::shared().showLogInWindow();
}

void PasswordViewController::dismissPasswordSheet(void (CommmonFunction::*next)()) {
  // Fetched before the sheet closes: this method holds no shared pointer of its own, so after
  // closeSheet it uses only this local and the next parameter, no member.
  CommmonFunction& presenter = CommmonFunction::shared();
  presenter.closeSheet(passwordSheet);
  (presenter.*next)();
}

void PasswordViewController::signInButton(QObject* sender) {
  auto* button = qobject_cast<QAbstractButton*>(sender);
  // Keeps a second click from sending a second request while the first is under way. The
  // completion enables it again when the reply cannot be read or the service refuses the sign-in.
  if (button) button->setEnabled(false);
  const auto email = platform::UserDefaults::standard().stringForKey(PreferenceKey::userEmail);
  // Without a stored address there is nothing to send, so the user goes back to the sheet that
  // asks for it.
  if (!email) {
    CommmonFunction::shared().closeSheet(passwordSheet);
    CommmonFunction::shared().showLogInWindow();
    return;
  }
  const FormFields form{
      {QStringLiteral("email"), *email},
      {QStringLiteral("password"), passwordTF->text()},
      {QStringLiteral("social_media"), QStringLiteral("0")},
      {QStringLiteral("platform_unique_id"),
       CommonWS::shared().platformUniqueID().value_or(QString())},
  };
  // Has to be taken before the request: handling the reply writes these preferences, and a copy
  // made later would already hold the new account's values.
  accountBeforeSignIn = AccountFacts::stored();
  // The callbacks hold the screen alive until the reply arrives, even if its sheet has closed by
  // then. The button is held weakly instead and reads as null once it is destroyed.
  auto self = sharedAs<PasswordViewController>();
  QPointer<QAbstractButton> keptSender(button);
  ApiManager::shared().request(
      WebService::login, form, &CommonWS::printApiError,
      [self, keptSender](const std::optional<QByteArray>& body) {
        CommonWS::shared().handleLoginResponse(
            body, [self, keptSender](std::optional<BaseModel<AuthModel>> reply, bool decoded) {
              self->passwordLoginCompleted(reply, decoded, keptSender);
            });
      });
}

// Relies on the caller's shared pointer: the sheet is closed halfway through, and members such as
// accountBeforeSignIn are still read after that.
void PasswordViewController::passwordLoginCompleted(
    const std::optional<BaseModel<AuthModel>>& reply, bool decoded, QAbstractButton* sender) {
  QPointer<QAbstractButton> button(sender);
  diagnostics::line(QStringLiteral("Model Response - ") + describeLoginReply(reply));
  diagnostics::line(QStringLiteral("Is Success - ") +
                    (decoded ? QStringLiteral("true") : QStringLiteral("false")));
  // The sheet stays open here with its button enabled, so the password can be sent again.
  if (!decoded || !reply) {
    if (button) button->setEnabled(true);
    diagnostics::line(decodeErrorLine);
    return;
  }
  if (!reply->status) {
    auto self = sharedAs<PasswordViewController>();
    // The service's own message is shown, and only the alert's callback changes sheets. That
    // callback holds the screen, because it may run after this method has returned.
    showAlert(ooopsText(), reply->msg,
              [self] { self->dismissPasswordSheet(&CommmonFunction::showLogInWindow); });
    if (button) button->setEnabled(true);
    return;
  }
  // The session start.
  CommmonFunction::shared().closeSheet(passwordSheet);
  // On false the account preferences are already back as they were and the user has been told, so
  // only the sheet is left to change.
  if (!writeSignedInSession(*reply, accountBeforeSignIn)) {
    // Still signed out: the sign-in sheet comes back.
    CommmonFunction::shared().showLogInWindow();
    return;
  }
  if (!reply->data) return;
  // Written in both cases, so a reply without PIN protection also clears a true left by an earlier
  // account.
  platform::UserDefaults::standard().setBool(PreferenceKey::isPinEnable,
                                             reply->data->pinProtection.has_value());
  auto self = sharedAs<PasswordViewController>();
  // The lambda keeps its own copy of the reply, since the reference passed in may be gone when the
  // sync calls back. The home screen is installed only from that callback.
  CommonWS::shared().syncURL([self, reply] { self->routeAfterLogin(reply); });
}

void PasswordViewController::routeAfterLogin(const std::optional<BaseModel<AuthModel>>& reply) {
  // The sheets on this window are closed before the main window gets its new content.
  CommmonFunction::shared().closeAccountSheets(window());
  installHomeScreen(initialStoryBoard);
  if (reply && reply->data && reply->data->pinProtection)
    platform::UserDefaults::standard().setBool(PreferenceKey::isPinSeted, true);
}
