/*
 * Holds the steps that the account screens share: checking an address, opening the legal windows,
 * styling widgets, and storing the outcome of a sign-in. A sign-in uses the parts in order:
 * AccountFacts is taken before the request, writeSignedInSession stores the session or falls back
 * to those facts, and installHomeScreen then changes the main window. The legal windows are the
 * only state kept here, in a list that owns their controllers.
 */
#include "account/AccountSupport.h"

#include <QHBoxLayout>

#include "app/AppDelegate.h"
#include "common/Alerts.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pages/PrivacyWC.h"
#include "pages/TermsWC.h"
#include "platform/Keychain.h"
#include "platform/Locale.h"
#include "platform/MainQueue.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <vector>

bool isValidEmail(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("\\A(?:[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,64})\\z"));
  return pattern.match(text).hasMatch();
}

namespace {

// The legal windows opened from the sheets, each kept until its window goes away.
std::vector<platform::WindowControllerPtr>& openLegalWindows() {
  static std::vector<platform::WindowControllerPtr> windows;
  return windows;
}

}  // namespace

void openLegalWindow(const QString& name) {
  platform::WindowControllerPtr controller;
  if (name == QLatin1String("TermsWC"))
    controller = std::make_shared<TermsWC>(name);
  else if (name == QLatin1String("PrivacyWC"))
    controller = std::make_shared<PrivacyWC>(name);
  // Any name other than the two above leaves the pointer null, and nothing opens.
  if (!controller) return;
  platform::Window* window = controller->window();
  if (!window) return;
  auto& kept = openLegalWindows();
  // This list owns the controller once the function returns; without the entry it would be
  // destroyed here.
  kept.push_back(controller);
  // The handlers capture the plain pointer, since a shared one held by the controller's own window
  // connection could keep it alive. The queued step only compares the address and never follows
  // it.
  platform::WindowController* raw = controller.get();
  // Released on a later turn: the window is still closing when it says so.
  QObject::connect(window, &platform::Window::willClose, raw, [raw] {
    platform::MainQueue::async([raw] {
      std::erase_if(openLegalWindows(),
                    [raw](const platform::WindowControllerPtr& c) { return c.get() == raw; });
    });
  });
  window->orderFront();
}

QString legalLinksLanguage() {
  if (auto stored = platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage))
    return *stored;
  return platform::Locale::currentLanguageCode().value_or(QString());
}

void setUnderlinedTitle(QAbstractButton* button, const QString& title) {
  button->setText(title);
  QFont font = button->font();
  font.setUnderline(true);
  button->setFont(font);
}

void setSheetTitleFont(QLabel* label) {
  QFont font = label->font();
  font.setPointSizeF(18);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
}

void startLoader(QProgressBar* loader) {
  if (!loader) return;
  loader->setRange(0, 0);  // busy: the bar animates
  loader->setHidden(false);
}

void stopLoader(QProgressBar* loader) {
  if (!loader) return;
  // A range with two different ends stops the busy animation that 0 to 0 starts.
  loader->setRange(0, 1);
  loader->setHidden(true);
}

AccountFacts AccountFacts::stored() {
  AccountFacts facts;
  auto& defaults = platform::UserDefaults::standard();
  // A missing preference is recorded too, as an invalid value, which restore turns into a removal.
  for (const QString& key : {PreferenceKey::userEmail, PreferenceKey::userName,
                             PreferenceKey::userDevice, PreferenceKey::userID})
    facts.values_.append({key, defaults.object(key)});
  return facts;
}

void AccountFacts::restore() const {
  auto& defaults = platform::UserDefaults::standard();
  for (const auto& [key, value] : values_) {
    // Values that did not change are not written again.
    if (defaults.object(key) == value) continue;
    if (value.isValid())
      defaults.setObject(key, value);
    else
      defaults.removeObject(key);
  }
}

bool writeSignedInSession(const BaseModel<AuthModel>& reply, const AccountFacts& before) {
  // Without its token every later request would go with the default token, and the service's
  // refusal would end the session anyway.
  const bool tokenKept =
      reply.data ? platform::Keychain::write(KeychainItem::loginToken, reply.data->token)
                 : platform::Keychain::remove(KeychainItem::loginToken);
  // The token is settled before any session flag is touched, so on this path "isLogin" has not
  // been set and only the account preferences need putting back.
  if (!tokenKept) {
    before.restore();
    showAlert(ooopsText(), sessionNotKeptText());
    return false;
  }
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(PreferenceKey::isLogin, true);
  if (reply.data)
    defaults.setInteger(PreferenceKey::userID, reply.data->id);
  else
    defaults.removeObject(PreferenceKey::userID);
  defaults.setBool(PreferenceKey::isLoggedOut, false);
  return true;
}

void installHomeScreen(const std::shared_ptr<platform::Storyboard>& storyboard) {
  auto home =
      storyboard
          ? storyboard->instantiate<platform::ViewController>(QStringLiteral("SplitViewController"))
          : nullptr;
  AppDelegate* delegate = sharedAppDelegate();
  if (!delegate || !delegate->mainWindow) return;
  platform::Window* window = delegate->mainWindow;
  // Equal maximum and minimum sizes keep the user from resizing the window.
  window->setMaximumSize(800, 500);
  window->setMinimumSize(800, 500);
  window->setContentViewController(home);
  window->setTitleVisibility(platform::Window::TitleVisibility::hidden);
  window->setTitlebarAppearsTransparent(true);
}

QString describeLoginReply(const std::optional<BaseModel<AuthModel>>& reply) {
  return reply ? reply->description() : QStringLiteral("nil");
}

QWidget* makeLinkRow(QWidget* parent, const char* name, QWidget* first, QWidget* second) {
  auto* box = new QWidget(parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  // The buttons move into the new box, which owns them from here on and deletes them with itself.
  first->setParent(box);
  second->setParent(box);
  row->addStretch();
  row->addWidget(first);
  row->addWidget(second);
  row->addStretch();
  return box;
}
