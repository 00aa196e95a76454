#pragma once

#include "account/AccountModels.h"
#include "platform/ViewController.h"
#include "service/BaseModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <optional>

// The password-reset sheet's screen: asks the service to send a reset link to an address.
class ResetPasswordViewController : public platform::ViewController {
  Q_OBJECT

 public:
  QPointer<QLineEdit> tfEmail;
  QPointer<QLabel> lblForgotPassword;
  QPointer<QLabel> lblWellSentYouLink;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnSubmit;

  void cancelAction(QObject* sender);
  void submitAction(QObject* sender);
  void applyLocalizedTexts();
  // The reply, handled after the sheet has gone.
  static void forgotPasswordCompleted(const std::optional<BaseModel<AuthModel>>& reply,
                                      bool decoded);

 protected:
  void loadView() override;
  void viewDidLoad() override;
};
