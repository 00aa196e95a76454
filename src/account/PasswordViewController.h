#pragma once

#include "account/AccountModels.h"
#include "account/AccountSupport.h"
#include "platform/Storyboard.h"
#include "platform/ViewController.h"
#include "service/BaseModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>

class AppDelegate;
class CommmonFunction;

// The password sheet's screen: the second step of the e-mail sign-in, which sends the log-in
// request and starts the session.
class PasswordViewController : public platform::ViewController {
  Q_OBJECT

 public:
  PasswordViewController();

  QPointer<AppDelegate> appDel;
  std::shared_ptr<platform::Storyboard> initialStoryBoard;
  // The view owns these widgets; a QPointer turns null when its widget is destroyed.
  QPointer<QLineEdit> passwordTF;
  QPointer<QPushButton> btnForget;
  QPointer<QPushButton> btnSignIn;
  QPointer<QPushButton> btnCancel;
  QPointer<QLabel> lblYourEmailIsAssociated;
  QPointer<QLabel> lblTrevlinPassword;

  void forgotPWAction(QObject* sender);
  void cancelButton(QObject* sender);
  void signInButton(QObject* sender);
  void forgetAction(QObject* sender);
  void applyLocalizedTexts();

  // Enables sender again when the log-in fails; a null sender is accepted.
  void passwordLoginCompleted(const std::optional<BaseModel<AuthModel>>& reply, bool decoded,
                              QAbstractButton* sender);
  void routeAfterLogin(const std::optional<BaseModel<AuthModel>>& reply);
  // Closes this sheet first, then calls next on the shared presenter.
  void dismissPasswordSheet(void (CommmonFunction::*next)());

  // The account preferences as they stood when the log-in request was sent: what a sign-in
  // whose session cannot be kept leaves.
  AccountFacts accountBeforeSignIn = AccountFacts::stored();

 protected:
  void loadView() override;
  void viewDidLoad() override;
};
