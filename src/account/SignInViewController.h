/*
 * Declares the sign-in screen: its widgets, the handlers of their clicks, and the two steps of the
 * social log-in that it overrides. The widgets exist only after loadView, and applyLocalizedTexts
 * relies on that.
 */
#pragma once

#include "account/SocialSignInScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>

// The class appears here only in a pointer-to-member type, so a declaration is enough.
class CommmonFunction;

// The sign-in sheet's screen: the e-mail step, the way to sign-up, Google and Facebook sign-in
// and the legal links.
class SignInViewController : public SocialSignInScreen {
  Q_OBJECT

 public:
  SignInViewController();

  QPointer<QLabel> lblTrevlinSignIn;
  QPointer<QLabel> lblDontHaveAnAccount;
  QPointer<QPushButton> btnJoinUs;
  QPointer<QLabel> lblOR;
  QPointer<QLineEdit> userNameTextField;
  QPointer<QPushButton> btnSignIn;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnTerms;
  QPointer<QPushButton> btnPrivacy;
  // Link rows in two languages, of which applyLocalizedTexts hides one.
  QPointer<QWidget> EnglishStackView;
  QPointer<QWidget> FrenchStackView;
  QPointer<QPushButton> btnFrenchTerms;
  QPointer<QPushButton> btnFrenchPrivacy;
  QPointer<QPushButton> btnGoogle;
  QPointer<QPushButton> btnFacebook;

  void btnSignInAction(QObject* sender);
  void joinUs(QObject* sender);
  void btnQuitAction(QObject* sender);
  void btnTermsAction(QObject* sender);
  void btnPrivacyAction(QObject* sender);
  void btnSignInWithGoogleAction(QObject* sender);
  void btnSignInWithFacebookAction(QObject* sender);

  void applyLocalizedTexts();
  // Callers must not use the screen afterwards, since closing the sheet may release it.
  void dismissLogInSheet(void (CommmonFunction::*next)());

  // reply may be empty, and is then treated like decoded being false.
  void socialLoginCompleted(const LoginReply& reply, bool decoded) override;
  void routeAfterLogin(const LoginReply& reply) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
};
