#pragma once

#include "account/SocialSignInScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// The sign-up sheet's screen: creates an account from an e-mail address, a password and a
// device name and signs the new user in; also Google and Facebook sign-in and the legal links.
class SignupViewController : public SocialSignInScreen {
  Q_OBJECT

 public:
  SignupViewController();

  QPointer<QLineEdit> deviceNameTF;
  QPointer<QLineEdit> emailTF;
  QPointer<QLineEdit> passwordTF;
  QPointer<QLineEdit> confirmPasswordTF;
  QPointer<QPushButton> terms;
  QPointer<QPushButton> privacy;
  QPointer<QPushButton> btnFrenchTerms;
  QPointer<QPushButton> btnFrenchPrivacy;
  QPointer<QLabel> lblTrevlinSignUp;
  QPointer<QLabel> lblHaveAnAccount;
  QPointer<QPushButton> btnLogin;
  QPointer<QLabel> lblOR;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnContinue;
  QPointer<QWidget> EnglishTerms;
  QPointer<QWidget> FrenchTerms;
  QPointer<QPushButton> btnGoogle;
  QPointer<QPushButton> btnFacebook;

  void continueAction(QObject* sender);  // "continue:" (a reserved word in C++)
  void login(QObject* sender);
  void cancel(QObject* sender);
  void termsAction(QObject* sender);
  void privacyAction(QObject* sender);
  void signInWithGoogle(QObject* sender);
  void signInWithFacebook(QObject* sender);

  void applyLocalizedTexts();
  void signUpCompleted(const std::optional<BaseModel<AuthModel>>& reply, bool decoded,
                       QAbstractButton* sender);

  void socialLoginCompleted(const LoginReply& reply, bool decoded) override;
  void routeAfterLogin(const LoginReply& reply) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
};
