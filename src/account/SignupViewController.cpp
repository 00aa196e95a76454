/*
 * Builds the sign-up sheet, sends the registration and signs the new user in. Continue takes a
 * snapshot of the stored account, calls the sign-up service and gets the answer in
 * signUpCompleted, which writes the session, closes the sheets and installs the home screen.
 * Google and Facebook go through the SocialSignInScreen base instead and come back through
 * socialLoginCompleted and routeAfterLogin. Both ways use the same snapshot member, which has to
 * be taken before the request goes out.
 */
#include "account/SignupViewController.h"

#include "account/AccountSupport.h"
#include "app/AppDelegate.h"
#include "app/CommmonFunction.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MacModel.h"
#include "common/MessageTexts.h"
#include "platform/Window.h"
#include "service/CommonWS.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SignupViewController::SignupViewController() = default;

void SignupViewController::loadView() {
  auto* view = new QWidget;
  view->setFixedSize(420, 560);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(32, 24, 32, 20);
  auto label = [view](const char* name) {
    auto* l = new QLabel(view);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    return l;
  };
  auto button = [](QWidget* parent, const char* name, bool flat = false) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(flat);
    return b;
  };
  // A secret field masks what is typed; the two password fields use this.
  auto field = [view](const char* name, bool secret) {
    auto* f = new QLineEdit(view);
    f->setObjectName(QString::fromLatin1(name));
    if (secret) f->setEchoMode(QLineEdit::Password);
    return f;
  };
  lblTrevlinSignUp = label("lblTrevlinSignUp");
  deviceNameTF = field("deviceNameTF", false);
  emailTF = field("emailTF", false);
  passwordTF = field("passwordTF", true);
  confirmPasswordTF = field("confirmPasswordTF", true);
  btnContinue = button(view, "btnContinue");
  btnContinue->setDefault(true);
  lblOR = label("lblOR");
  btnGoogle = button(view, "btnGoogle");
  btnGoogle->setText(QStringLiteral("Google"));
  btnFacebook = button(view, "btnFacebook");
  btnFacebook->setText(QStringLiteral("Facebook"));
  loader = new QProgressBar(view);
  loader->setObjectName(QStringLiteral("loader"));
  loader->setTextVisible(false);
  auto* loginRow = new QHBoxLayout;
  lblHaveAnAccount = label("lblHaveAnAccount");
  btnLogin = button(view, "btnLogin", true);
  loginRow->addStretch();
  loginRow->addWidget(lblHaveAnAccount);
  loginRow->addWidget(btnLogin);
  loginRow->addStretch();
  terms = button(view, "terms", true);
  privacy = button(view, "privacy", true);
  // Both language rows go into the layout, and applyLocalizedTexts hides one of them.
  EnglishTerms = makeLinkRow(view, "EnglishTerms", terms, privacy);
  btnFrenchTerms = button(view, "btnFrenchTerms", true);
  btnFrenchPrivacy = button(view, "btnFrenchPrivacy", true);
  FrenchTerms = makeLinkRow(view, "FrenchTerms", btnFrenchTerms, btnFrenchPrivacy);
  btnCancel = button(view, "btnCancel");

  // The element type is spelled out because the members are QPointers to different widget classes,
  // from which a bare braced list could not deduce a common type. The order in the list is the
  // order on screen.
  for (QWidget* w : std::initializer_list<QWidget*>{lblTrevlinSignUp, deviceNameTF, emailTF,
                                                    passwordTF, confirmPasswordTF, btnContinue})
    layout->addWidget(w);
  layout->addLayout(loginRow);
  for (QWidget* w : std::initializer_list<QWidget*>{lblOR, btnGoogle, btnFacebook, loader,
                                                    EnglishTerms, FrenchTerms})
    layout->addWidget(w);
  layout->addStretch();
  layout->addWidget(btnCancel, 0, Qt::AlignRight);

  connect(btnContinue, &QPushButton::clicked, this, [this] { continueAction(btnContinue); });
  connect(btnLogin, &QPushButton::clicked, this, [this] { login(btnLogin); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { cancel(btnCancel); });
  for (QPushButton* b : {terms.data(), btnFrenchTerms.data()})
    connect(b, &QPushButton::clicked, this, [this, b] { termsAction(b); });
  for (QPushButton* b : {privacy.data(), btnFrenchPrivacy.data()})
    connect(b, &QPushButton::clicked, this, [this, b] { privacyAction(b); });
  connect(btnGoogle, &QPushButton::clicked, this, [this] { signInWithGoogle(btnGoogle); });
  connect(btnFacebook, &QPushButton::clicked, this, [this] { signInWithFacebook(btnFacebook); });
  setView(view);
}

void SignupViewController::viewDidLoad() { applyLocalizedTexts(); }

// Fills in the Mac model as a suggested device name. It replaces the field's text whenever this
// hook runs, so an edited name does not survive the view appearing again.
void SignupViewController::viewWillAppear() { deviceNameTF->setText(macModel()); }

// Besides the texts this sets the starting state of the sheet: the loader is hidden and one of the
// two link rows is removed from sight.
void SignupViewController::applyLocalizedTexts() {
  loader->setHidden(true);
  setUnderlinedTitle(terms, QStringLiteral("terms"));
  setUnderlinedTitle(privacy, QStringLiteral("privacy"));
  setUnderlinedTitle(btnFrenchTerms, localized(QStringLiteral("terms")));
  setUnderlinedTitle(btnFrenchPrivacy, QStringLiteral("intimité"));
  lblTrevlinSignUp->setText(localized(signUpTitleText()));
  lblHaveAnAccount->setText(localized(QStringLiteral("Have an account?")));
  btnLogin->setText(localized(QStringLiteral("Login")));
  lblOR->setText(localized(QStringLiteral("OR")));
  emailTF->setPlaceholderText(localized(QStringLiteral("Enter Email")));
  passwordTF->setPlaceholderText(localized(QStringLiteral("Password")));
  confirmPasswordTF->setPlaceholderText(localized(QStringLiteral("Confirm Password")));
  btnContinue->setText(localized(QStringLiteral("Continue")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  if (legalLinksLanguage() == QLatin1String("fr"))
    EnglishTerms->setHidden(true);
  else
    FrenchTerms->setHidden(true);
  setSheetTitleFont(lblTrevlinSignUp);
}

void SignupViewController::continueAction(QObject* sender) {
  // A sender that is not a button gives a null pointer, and the enabling steps are then skipped.
  // The guarded pointer also covers a button that is deleted while the request is running.
  QPointer<QAbstractButton> button(qobject_cast<QAbstractButton*>(sender));
  // Disabled before anything else so that a second click cannot send a second registration. Each
  // way out has to enable it again: the bad-address branch does so here, and signUpCompleted does
  // it once the answer arrives.
  if (button) button->setEnabled(false);
  const QString email = emailTF->text();
  if (!isValidEmail(email)) {
    showAlert(ooopsText(), emailNotValidText());
    if (button) button->setEnabled(true);
    return;
  }
  // Taken right before the request, so it describes the account as it was before this attempt;
  // writeSignedInSession receives it together with the reply.
  accountBeforeSignIn = AccountFacts::stored();
  // The strong reference keeps the screen alive until the answer arrives, so the callback can use
  // self without a check.
  auto self = sharedAs<SignupViewController>();
  CommonWS::shared().signup(
      email, passwordTF->text(), 0, deviceNameTF->text(),
      [self, button](std::optional<BaseModel<AuthModel>> reply, bool decoded) {
        self->signUpCompleted(reply, decoded, button);
      });
}

void SignupViewController::signUpCompleted(const std::optional<BaseModel<AuthModel>>& reply,
                                           bool decoded, QAbstractButton* sender) {
  // Comes before the branches so that the button works again whatever the answer is, including
  // those that leave the sheet open. The sender is null if the button has been deleted meanwhile.
  if (sender) sender->setEnabled(true);
  CommmonFunction& presenter = CommmonFunction::shared();
  if (!decoded || !reply) {
    presenter.closeSheet(signupSheet);
    presenter.showPasswordWindow();
    diagnostics::line(decodeErrorLine);
    return;
  }
  // The service understood the request but refused it. Its message is shown and the sheet keeps
  // the entered values.
  if (!reply->status) {
    showAlert(ooopsText(), reply->msg);
    return;
  }
  // Taken before the sheets close, so the last step does not rely on a member of a screen that is
  // being dismissed.
  auto storyboard = initialStoryBoard;
  // When the session is not kept the sheet stays for another try.
  if (!writeSignedInSession(*reply, accountBeforeSignIn)) return;
  presenter.closeAccountSheets(window());
  // The empty callback means that the home screen does not wait for the sync. The social path
  // differs: there routing starts from the sync's callback.
  CommonWS::shared().syncURL([] {});
  installHomeScreen(storyboard);
}

void SignupViewController::login(QObject*) {
  CommmonFunction& presenter = CommmonFunction::shared();
  presenter.closeSheet(signupSheet);
  presenter.showLogInWindow();
}

// Cancelling and choosing to log in have the same result: this sheet closes and the log-in window
// is shown.
void SignupViewController::cancel(QObject* sender) { login(sender); }

void SignupViewController::termsAction(QObject*) { openLegalWindow(QStringLiteral("TermsWC")); }

void SignupViewController::privacyAction(QObject*) { openLegalWindow(QStringLiteral("PrivacyWC")); }

void SignupViewController::signInWithGoogle(QObject*) { startGoogleSignIn(); }

void SignupViewController::signInWithFacebook(QObject*) {
  // Held weakly, so a Facebook answer that arrives after the screen has gone is ignored.
  QPointer<SignupViewController> self(this);
  startFacebookLogin([self](const std::optional<FacebookData>& data) {
    if (self) self->loginWithFacebookProfile(data);
  });
}

// An unreadable answer and a refusal each end in an alert, while an accepted one starts the
// session. The reply is logged only when it was accepted, and the loader is stopped in every case.
void SignupViewController::socialLoginCompleted(const LoginReply& reply, bool decoded) {
  if (!decoded || !reply) {
    diagnostics::line(decodeErrorLine);
    showAlert(QStringLiteral("Response Error"), QStringLiteral("Couldn't decode response"));
  } else if (!reply->status) {
    showAlert(ooopsText(), reply->msg, [] {});
  } else {
    diagnostics::line(QStringLiteral("Model Response - ") + describeLoginReply(reply));
    // Routing depends on the session having been written; otherwise the sheet stays open.
    if (startSocialSession(*reply)) runStatusSyncThenRoute(reply);
  }
  stopLoader(loader);
}

// Reads initialStoryBoard after closing the sheets. This relies on runStatusSyncThenRoute, whose
// callback holds a shared reference to the screen while this runs.
void SignupViewController::routeAfterLogin(const LoginReply& reply) {
  CommmonFunction::shared().closeAccountSheets(window());
  // Without account data the sheets are still closed, but no home screen is installed.
  if (!reply || !reply->data) return;
  installHomeScreen(initialStoryBoard);
}
