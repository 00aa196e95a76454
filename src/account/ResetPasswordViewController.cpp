/*
 * Takes an e-mail address, sends it with the reset request and returns to the password sheet. The
 * field starts with the address saved in the preferences; an edited address is sent but not saved.
 * Submit does not wait for the service: it closes the sheet, starts the request and brings back
 * the password sheet at once. The reply may therefore find this screen gone, so a static handler
 * shows its message.
 */
#include "account/ResetPasswordViewController.h"

#include "account/AccountSupport.h"
#include "app/CommmonFunction.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/PreferenceKeys.h"
#include "platform/UserDefaults.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

void ResetPasswordViewController::loadView() {
  auto* view = new QWidget;
  view->setFixedSize(420, 260);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(32, 24, 32, 20);
  lblForgotPassword = new QLabel(view);
  lblForgotPassword->setObjectName(QStringLiteral("lblForgotPassword"));
  lblForgotPassword->setAlignment(Qt::AlignCenter);
  lblWellSentYouLink = new QLabel(view);
  lblWellSentYouLink->setObjectName(QStringLiteral("lblWellSentYouLink"));
  lblWellSentYouLink->setAlignment(Qt::AlignCenter);
  lblWellSentYouLink->setWordWrap(true);
  tfEmail = new QLineEdit(view);
  tfEmail->setObjectName(QStringLiteral("tfEmail"));
  btnCancel = new QPushButton(view);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnSubmit = new QPushButton(view);
  btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
  btnSubmit->setDefault(true);
  layout->addWidget(lblForgotPassword);
  layout->addWidget(lblWellSentYouLink);
  layout->addWidget(tfEmail);
  layout->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnSubmit);
  layout->addLayout(buttons);
  connect(btnCancel, &QPushButton::clicked, this, [this] { cancelAction(btnCancel); });
  connect(btnSubmit, &QPushButton::clicked, this, [this] { submitAction(btnSubmit); });
  setView(view);
}

void ResetPasswordViewController::viewDidLoad() {
  applyLocalizedTexts();
  // With no saved address the field is empty and the placeholder shows.
  tfEmail->setText(platform::UserDefaults::standard()
                       .stringForKey(PreferenceKey::userEmail)
                       .value_or(QString()));
}

void ResetPasswordViewController::applyLocalizedTexts() {
  lblForgotPassword->setText(localized(QStringLiteral("Forgot Password?")));
  lblWellSentYouLink->setText(localized(QStringLiteral("We’ll sent you link for reset password.")));
  tfEmail->setPlaceholderText(localized(QStringLiteral("Enter Email")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  btnSubmit->setText(localized(QStringLiteral("Submit")));
  setSheetTitleFont(lblForgotPassword);
}

// The close may release this screen, so only the presenter reference is used after it.
void ResetPasswordViewController::cancelAction(QObject*) {
  CommmonFunction& presenter = CommmonFunction::shared();
  presenter.closeSheet(resetPasswordSheet);
  presenter.showPasswordWindow();
}

void ResetPasswordViewController::submitAction(QObject*) {
  auto self = sharedAs<ResetPasswordViewController>();  // closing the sheet releases the screen
  // The text is taken before the sheet goes, since closing it may take the field along.
  const QString email = tfEmail ? tfEmail->text() : QString();
  CommmonFunction& presenter = CommmonFunction::shared();
  presenter.closeSheet(resetPasswordSheet);
  // The reply closure captures nothing of the screen, so it stays valid however late the answer
  // comes. self is not passed on and keeps the screen only until this method returns.
  ApiManager::shared().request(WebService::forgot, {{QStringLiteral("email"), email}},
                               &CommonWS::printApiError, [](const std::optional<QByteArray>& body) {
                                 CommonWS::shared().handleForgotPasswordResponse(
                                     body, &forgotPasswordCompleted);
                               });
  // Comes back at once, whatever the service answers later; the answer then appears as an alert.
  presenter.showPasswordWindow();
}

void ResetPasswordViewController::forgotPasswordCompleted(
    const std::optional<BaseModel<AuthModel>>& reply, bool) {
  // Without a reply there is no message to show. The decoded flag is not consulted.
  if (!reply) return;
  diagnostics::line(QStringLiteral("Status - ") +
                    (reply->status ? QStringLiteral("true") : QStringLiteral("false")));
  // Shown for a true and a false status alike, so the user also sees the service's reason for a
  // refusal.
  showAlert(QString(), reply->msg);
}
