/*
 * Builds the sheet that starts an e-mail sign-in and offers Google and Facebook as alternatives.
 * The loading hooks create the widgets and then fill in their texts, and each button's click is
 * passed to an action method. Continue stores a valid address in the preferences and swaps this
 * sheet for the password sheet. The social buttons hand over to the SocialSignInScreen base, which
 * answers through socialLoginCompleted and, once a session has been written and the status sync is
 * done, through routeAfterLogin.
 */
#include "account/SignInViewController.h"

#include "account/AccountSupport.h"
#include "app/CommmonFunction.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SignInViewController::SignInViewController() : SocialSignInScreen() {}

void SignInViewController::loadView() {
  auto* view = new QWidget;
  view->setFixedSize(420, 470);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(32, 24, 32, 20);
  // The view is the Qt parent of what these helpers make, so the widgets are deleted with it and
  // the QPointer members then read as null instead of dangling.
  auto label = [view](const char* name) {
    auto* l = new QLabel(view);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    return l;
  };
  auto button = [view](const char* name, bool flat = false) {
    auto* b = new QPushButton(view);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(flat);
    return b;
  };
  lblTrevlinSignIn = label("lblTrevlinSignIn");
  userNameTextField = new QLineEdit(view);
  userNameTextField->setObjectName(QStringLiteral("userNameTextField"));
  btnSignIn = button("btnSignIn");
  btnSignIn->setDefault(true);
  lblOR = label("lblOR");
  btnGoogle = button("btnGoogle");
  btnGoogle->setText(QStringLiteral("Google"));
  btnFacebook = button("btnFacebook");
  btnFacebook->setText(QStringLiteral("Facebook"));
  loader = new QProgressBar(view);
  loader->setObjectName(QStringLiteral("loader"));
  loader->setTextVisible(false);

  auto* joinRow = new QHBoxLayout;
  lblDontHaveAnAccount = label("lblDontHaveAnAccount");
  btnJoinUs = button("btnJoinUs", true);
  joinRow->addStretch();
  joinRow->addWidget(lblDontHaveAnAccount);
  joinRow->addWidget(btnJoinUs);
  joinRow->addStretch();

  btnTerms = button("btnTerms", true);
  btnPrivacy = button("btnPrivacy", true);
  // A link row is built for both languages; applyLocalizedTexts later hides the one that does not
  // apply.
  EnglishStackView = makeLinkRow(view, "EnglishStackView", btnTerms, btnPrivacy);
  btnFrenchTerms = button("btnFrenchTerms", true);
  btnFrenchPrivacy = button("btnFrenchPrivacy", true);
  FrenchStackView = makeLinkRow(view, "FrenchStackView", btnFrenchTerms, btnFrenchPrivacy);
  btnCancel = button("btnCancel");

  layout->addWidget(lblTrevlinSignIn);
  layout->addWidget(userNameTextField);
  layout->addWidget(btnSignIn);
  layout->addLayout(joinRow);
  layout->addWidget(lblOR);
  layout->addWidget(btnGoogle);
  layout->addWidget(btnFacebook);
  layout->addWidget(loader);
  layout->addWidget(EnglishStackView);
  layout->addWidget(FrenchStackView);
  layout->addStretch();
  layout->addWidget(btnCancel, 0, Qt::AlignRight);

  connect(btnSignIn, &QPushButton::clicked, this, [this] { btnSignInAction(btnSignIn); });
  connect(btnJoinUs, &QPushButton::clicked, this, [this] { joinUs(btnJoinUs); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnQuitAction(btnCancel); });
  // The English and French buttons share one action. The pointer is captured by value because the
  // loop variable is gone by the time of a click, and passing this as context drops the connection
  // when the screen is destroyed.
  for (QPushButton* b : {btnTerms.data(), btnFrenchTerms.data()})
    connect(b, &QPushButton::clicked, this, [this, b] { btnTermsAction(b); });
  for (QPushButton* b : {btnPrivacy.data(), btnFrenchPrivacy.data()})
    connect(b, &QPushButton::clicked, this, [this, b] { btnPrivacyAction(b); });
  connect(btnGoogle, &QPushButton::clicked, this, [this] { btnSignInWithGoogleAction(btnGoogle); });
  connect(btnFacebook, &QPushButton::clicked, this,
          [this] { btnSignInWithFacebookAction(btnFacebook); });
  setView(view);
}

// Works on the widgets through the members that loadView sets, so it must not run before it.
void SignInViewController::viewDidLoad() {
  applyLocalizedTexts();
  setUnderlinedTitle(btnTerms, QStringLiteral("terms"));
  setUnderlinedTitle(btnPrivacy, QStringLiteral("privacy"));
  setUnderlinedTitle(btnFrenchTerms, QStringLiteral("conditions d'utilisation"));
  setUnderlinedTitle(btnFrenchPrivacy, QStringLiteral("politique de confidentialité"));
  loader->setHidden(true);
}

void SignInViewController::applyLocalizedTexts() {
  lblTrevlinSignIn->setText(localized(signInTitleText()));
  lblDontHaveAnAccount->setText(localized(QStringLiteral("Don’t have an account?")));
  btnJoinUs->setText(localized(QStringLiteral("Join Us")));
  lblOR->setText(localized(QStringLiteral("OR")));
  btnCancel->setText(localized(QStringLiteral("Cancel")));
  userNameTextField->setPlaceholderText(localized(QStringLiteral("Enter Email")));
  btnSignIn->setText(localized(QStringLiteral("Continue")));
  // Exactly one row is hidden: "fr" hides the English links, and any other value hides the French
  // ones, so a language without a row of its own gets English.
  if (legalLinksLanguage() == QLatin1String("fr"))
    EnglishStackView->setHidden(true);
  else
    FrenchStackView->setHidden(true);
  setSheetTitleFont(lblTrevlinSignIn);
}

// Checks only the form of the address; no request is sent from here. On a bad address the sheet
// stays open with its text so that the user can correct it.
void SignInViewController::btnSignInAction(QObject*) {
  const QString email = userNameTextField->text();
  if (!isValidEmail(email)) {
    showAlert(ooopsText(), emailNotValidText());
    return;
  }
  // Must be stored before the sheets change: showPasswordWindow takes no argument, so the
  // preference is what carries the address out of this screen.
  platform::UserDefaults::standard().setObject(PreferenceKey::userEmail, email);
  // The swap is queued instead of run inside the click handler. The screen may be gone when the
  // job runs, and the guarded pointer then turns it into a no-op.
  QPointer<SignInViewController> self(this);
  platform::MainQueue::async([self] {
    if (self) self->dismissLogInSheet(&CommmonFunction::showPasswordWindow);
  });
}

void SignInViewController::joinUs(QObject*) {
  dismissLogInSheet(&CommmonFunction::showSignupWindow);
}

// Leaves this sheet for the log-in window; it does not end the program.
void SignInViewController::btnQuitAction(QObject*) {
  dismissLogInSheet(&CommmonFunction::showLogInWindow);
}

void SignInViewController::btnTermsAction(QObject*) { openLegalWindow(QStringLiteral("TermsWC")); }

void SignInViewController::btnPrivacyAction(QObject*) {
  openLegalWindow(QStringLiteral("PrivacyWC"));
}

void SignInViewController::btnSignInWithGoogleAction(QObject*) { startGoogleSignIn(); }

void SignInViewController::btnSignInWithFacebookAction(QObject*) {
  // The browser step can outlast the sheet, so the callback holds the screen weakly and a late
  // profile is dropped.
  QPointer<SignInViewController> self(this);
  startFacebookLogin([self](const std::optional<FacebookData>& data) {
    if (self) self->loginWithFacebookProfile(data);
  });
}

// Takes the presenter method that opens the following window as a member pointer, and calls it
// only after the log-in sheet has been closed.
void SignInViewController::dismissLogInSheet(void (CommmonFunction::*next)()) {
  // Closing the sheet may release this screen: nothing of it is touched afterwards.
  CommmonFunction& presenter = CommmonFunction::shared();
  presenter.closeSheet(logInSheet);
  (presenter.*next)();
}

// Sorts the answer into three cases: unreadable, refused by the service (status false, its own
// message shown) and accepted. No branch returns early, so the loader is stopped in all three.
void SignInViewController::socialLoginCompleted(const LoginReply& reply, bool decoded) {
  diagnostics::line(QStringLiteral("Model Response - ") + describeLoginReply(reply));
  diagnostics::line(QStringLiteral("Is Success - ") +
                    (decoded ? QStringLiteral("true") : QStringLiteral("false")));
  if (!decoded || !reply) {
    diagnostics::line(decodeErrorLine);
    showAlert(QStringLiteral("Response Error"), QStringLiteral("Couldn't decode response"));
  } else if (!reply->status) {
    showAlert(ooopsText(), reply->msg, [] {});
  } else {
    // When the session could not be written nothing is routed, and the sheet stays where it is.
    if (startSocialSession(*reply)) runStatusSyncThenRoute(reply);
  }
  stopLoader(loader);
}

void SignInViewController::routeAfterLogin(const LoginReply& reply) {
  // Copied before the sheets close, so that installing the home screen does not depend on this
  // object's member.
  auto storyboard = initialStoryBoard;
  CommmonFunction::shared().closeAccountSheets(window());
  // The sheets are closed even for a reply without account data; only the home screen needs that
  // data.
  if (!reply || !reply->data) return;
  installHomeScreen(storyboard);
}
