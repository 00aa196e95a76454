#pragma once

#include "account/AccountModels.h"
#include "common/Diagnostics.h"
#include "service/BaseModel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QWidget;
namespace platform {
class Storyboard;
}

// Helpers shared by the sign-in, sign-up and password screens.

// Whether the whole text is an e-mail address of the accepted form.
bool isValidEmail(const QString& text);

// Opens a new terms-of-use ("TermsWC") or privacy ("PrivacyWC") window in front; it lives until
// the user closes it.
void openLegalWindow(const QString& name);

// The language that picks the pair of legal links: "CurrentLanguage" when it holds a text, else
// the system's language code (empty when none is known).
QString legalLinksLanguage();

// A link-like title: the whole text underlined once.
void setUnderlinedTitle(QAbstractButton* button, const QString& title);

// A row of `parent`, named `name`, that centres the two link buttons (the terms and privacy
// links of one language).
QWidget* makeLinkRow(QWidget* parent, const char* name, QWidget* first, QWidget* second);

// The sheet titles' font: the system font of 18 points, semibold.
void setSheetTitleFont(QLabel* label);

// The screens' progress indicator.
void startLoader(QProgressBar* loader);
void stopLoader(QProgressBar* loader);

// The account preferences that the reply of a sign-in or sign-up writes ("user_email",
// "user_name", "user_device", "user_id"), as they stood before it.
class AccountFacts {
 public:
  static AccountFacts stored();
  // Puts each back as it stood (removed when it was missing).
  void restore() const;

 private:
  QList<QPair<QString, QVariant>> values_;
};

// The writes of a successful sign-in or sign-up: the session token in the keychain (removed
// without data), then "isLogin" true, "user_id" the data's id (removed without data) and
// "isLoggedOut" false. When the keychain cannot keep the token nothing of the account stays:
// the account preferences that the reply's handler wrote are put back as they were `before`
// the request, an alert says so, the user stays signed out and the answer is false.
bool writeSignedInSession(const BaseModel<AuthModel>& reply, const AccountFacts& before);

// Puts a new home screen from the storyboard into the main window, which is held at exactly
// 800 by 500 points with its title hidden and a transparent title bar. Nothing happens without
// a main window.
void installHomeScreen(const std::shared_ptr<platform::Storyboard>& storyboard);

// The text of a sign-in reply for diagnostic lines (secrets left out).
QString describeLoginReply(const std::optional<BaseModel<AuthModel>>& reply);

using diagnostics::decodeErrorLine;
