#include "protection/ProtectionViewController.h"

#include "app/AppDelegate.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pages/LiveChat.h"
#include "pin/PendingPinAction.h"
#include "pin/PinProtectionWC.h"
#include "pin/VerifyPin.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/MainQueue.h"
#include "platform/ProcessExit.h"
#include "platform/UserDefaults.h"
#include "protection/DNSConfiguration.h"
#include "protection/Uninstall.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The widths of the uninstall and PIN set-up boxes for English (and any other language) and
// for French, whose labels are longer.
constexpr qreal uninstallWidth = 196;
constexpr qreal setupPinWidth = 203;
constexpr qreal uninstallWidthFrench = 210;
constexpr qreal setupPinWidthFrench = 313;

// A bool counts as a number here, so a posted true passes; a string such as "1" or a missing value
// does not, although QVariant could convert the string.
bool isNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// Accepts null because updateProtectionUI passes its labels on unchecked. The palette is copied,
// changed and set back so that the other colours stay.
void setTextColor(QLabel* label, const QColor& color) {
  if (!label) return;
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

// A label inside a button passes its clicks on to the button.
QLabel* labelIn(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignCenter);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// Both PIN window controllers are created once and reused each time their sheet opens.
ProtectionViewController::ProtectionViewController()
    : platform::ViewController(QStringLiteral("ProtectionViewController")),
      appDel(sharedAppDelegate()),
      windowController(std::make_shared<PinProtectionWC>(QStringLiteral("PinProtectionWC"))),
      verifyPinWC(std::make_shared<VerifyPin>(QStringLiteral("VerifyPin"))) {}

ProtectionViewController::~ProtectionViewController() = default;

std::weak_ptr<ProtectionViewController> ProtectionViewController::weakSelf() {
  // Nothing to refer to when the screen is not held by a shared pointer.
  return std::dynamic_pointer_cast<ProtectionViewController>(weak_from_this().lock());
}

void ProtectionViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("ProtectionViewController"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(12);
  // This stretch and the one after the labels share the spare height, which centres the button and
  // its texts above the row of boxes.
  layout->addStretch();

  btnProtectionOnOff = new QPushButton(view);
  btnProtectionOnOff->setObjectName(QStringLiteral("btnProtectionOnOff"));
  btnProtectionOnOff->setFlat(true);
  btnProtectionOnOff->setFixedSize(180, 180);
  auto* state = new QVBoxLayout(btnProtectionOnOff);
  OnOffimageView = labelIn(btnProtectionOnOff, QStringLiteral("OnOffimageView"));
  state->addWidget(OnOffimageView);
  layout->addWidget(btnProtectionOnOff, 0, Qt::AlignHCenter);

  OnOffLbl = new QLabel(view);
  OnOffLbl->setObjectName(QStringLiteral("OnOffLbl"));
  OnOffLbl->setAlignment(Qt::AlignCenter);
  layout->addWidget(OnOffLbl);
  BlockerLbl = new QLabel(view);
  BlockerLbl->setObjectName(QStringLiteral("BlockerLbl"));
  BlockerLbl->setAlignment(Qt::AlignCenter);
  layout->addWidget(BlockerLbl);
  layout->addStretch();

  auto* boxes = new QHBoxLayout;
  boxes->setSpacing(12);
  boxSetupPin = new QFrame(view);
  boxSetupPin->setObjectName(QStringLiteral("boxSetupPin"));
  boxSetupPin->setFrameShape(QFrame::StyledPanel);
  auto* setupPin = new QHBoxLayout(boxSetupPin);
  btnSetupPin = new QPushButton(boxSetupPin);
  btnSetupPin->setObjectName(QStringLiteral("btnSetupPin"));
  setupPin->addWidget(btnSetupPin);
  boxes->addWidget(boxSetupPin);

  auto* liveChatBox = new QPushButton(view);
  liveChatBox->setObjectName(QStringLiteral("btnLiveChat"));
  auto* liveChat = new QHBoxLayout(liveChatBox);
  lblLive24 = labelIn(liveChatBox, QStringLiteral("lblLive24"));
  liveChat->addWidget(lblLive24);
  // A push button takes its size hint from its own text, which is empty here, and not from the
  // layout inside it; the minimum height keeps the label readable.
  liveChatBox->setMinimumHeight(40);
  boxes->addWidget(liveChatBox);

  auto* uninstallBox = new QPushButton(view);
  uninstallBox->setObjectName(QStringLiteral("btnUninstall"));
  auto* uninstall = new QHBoxLayout(uninstallBox);
  lblUninstall = labelIn(uninstallBox, QStringLiteral("lblUninstall"));
  uninstall->addWidget(lblUninstall);
  uninstallBox->setMinimumHeight(40);
  boxes->addWidget(uninstallBox);
  layout->addLayout(boxes);

  // Both width constraints start with the English values and are kept as members so that
  // applyLanguageWidths can change them when the language does.
  uninstallBoxWidthCons = new platform::LayoutConstraint(
      uninstallBox, platform::LayoutConstraint::Attribute::width, uninstallWidth, view);
  uninstallBoxWidthCons->setObjectName(QStringLiteral("uninstallBoxWidthCons"));
  setupPinProtectionWidthCons = new platform::LayoutConstraint(
      boxSetupPin, platform::LayoutConstraint::Attribute::width, setupPinWidth, view);
  setupPinProtectionWidthCons->setObjectName(QStringLiteral("setupPinProtectionWidthCons"));

  // With `this` as the context object, the connections end with the screen, so a button cannot
  // call into a destroyed one.
  connect(btnProtectionOnOff, &QPushButton::clicked, this,
          [this] { OnOffCenter(btnProtectionOnOff); });
  connect(btnSetupPin, &QPushButton::clicked, this, [this] { SetupPinProtection(btnSetupPin); });
  connect(liveChatBox, &QPushButton::clicked, this, [this, liveChatBox] { LiveChat(liveChatBox); });
  connect(uninstallBox, &QPushButton::clicked, this,
          [this, uninstallBox] { UninstallApp(uninstallBox); });
  setView(view);
}

void ProtectionViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  applyLocalizedTexts();
  // The leading :: is needed: inside this class, LiveChat alone names the click method, not the
  // window controller class.
  liveChatWC = std::make_shared<::LiveChat>(QStringLiteral("LiveChat"));
  if (boxSetupPin) {
    // This sets the box's first state only; later changes arrive through
    // buttonToggleWithNotification.
    boxSetupPin->setHidden(
        platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinSeted));
  }
}

void ProtectionViewController::viewWillAppear() {
  platform::ViewController::viewWillAppear();
  // One registration serves every appearance: both handlers only set state.
  if (!observing_) {
    observing_ = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, NotificationName::pinProtectionOff,
        [this](const platform::Notification& n) { buttonToggleWithNotification(n); });
    center.addObserver(this, NotificationName::dnsState, [this](const platform::Notification& n) {
      buttonDNSOnOffWithNotification(n);
    });
  }
  // Read from the system and not from the preference, since the DNS servers can be changed outside
  // the application. The commands run synchronously, one for the listing and one per service, so
  // the screen waits for them.
  protection = DNSConfiguration::shared().isProtectionActive() ? Protection::on : Protection::off;
  updateProtectionUI();
  // Repeated on each appearance so that a language chosen since the last one takes effect.
  applyLocalizedTexts();
}

void ProtectionViewController::OnOffCenter(QObject*) {
  // Recorded before the PIN sheet can open, because the same sheet also serves UninstallApp.
  pendingPinAction = PendingPinAction::protectionOff;
  // Queued so that the click handler returns before the networksetup commands block the main
  // thread.
  platform::MainQueue::async([weak = weakSelf()] {
    if (auto self = weak.lock()) self->toggleProtection();
  });
}

void ProtectionViewController::showAdminAlert(const QString& logLine) {
  showAlert(ooopsText(), requiresAdminPrivilegesText());
  diagnostics::line(logLine);
}

// Takes one of three paths: off switches on; on without an enabled PIN switches off; on with a PIN
// only opens the verification sheet and leaves the state as it is.
void ProtectionViewController::toggleProtection() {
  auto& defaults = platform::UserDefaults::standard();
  if (protection == Protection::off) {
    // Capturing `this` and a reference to a local is valid only because the engine calls the
    // completion before turnProtectionOn returns.
    DNSConfiguration::shared().turnProtectionOn([this, &defaults](bool success) {
      if (success) {
        protection = Protection::on;
        defaults.setBool(PreferenceKey::dnsLastStatus, true);
        CommonWS::shared().syncURL({});
      } else {
        // Success needs every listed service: if two of three took the filter, the state stays off
        // and the next click tries again, with the servers saved the first time still kept.
        showAdminAlert(QStringLiteral("found error in starting protaction"));
      }
    });
  } else if (!defaults.boolForKey(PreferenceKey::isPinEnable)) {
    DNSConfiguration::shared().turnProtectionOff([this, &defaults](bool success) {
      if (success) {
        protection = Protection::off;
        defaults.setBool(PreferenceKey::dnsLastStatus, false);
      } else {
        showAdminAlert(QStringLiteral("found error in close protaction"));
      }
    });
  } else if (appDel && appDel->mainWindow) {
    appDel->mainWindow->beginSheet(verifyPinWC->window());
  }
  // The completions have already run at this point, so this draws the new state, or the old one
  // after a failure.
  updateProtectionUI();
}

void ProtectionViewController::SetupPinProtection(QObject*) {
  // The PIN preference is looked at only after the sync has called back. The reply may come after
  // the screen is gone, hence the weak pointer.
  CommonWS::shared().syncURL([weak = weakSelf()] {
    if (auto self = weak.lock()) self->setupPinAfterSync();
  });
}

void ProtectionViewController::setupPinAfterSync() {
  if (platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinSeted)) {
    // This comes back to buttonToggleWithNotification, where true reads as 1.0: the set-up box is
    // hidden and isPinEnable is stored as true.
    platform::NotificationCenter::defaultCenter().post(NotificationName::pinProtectionOff, true);
    showAlert(ooopsText(), localized(QStringLiteral("Pin already set")));
    return;
  }
  if (platform::Window* main = platform::Application::shared().mainWindow()) {
    main->beginSheet(windowController->window());
  }
}

void ProtectionViewController::LiveChat(QObject*) {
  if (!liveChatWC) return;
  if (platform::Window* window = liveChatWC->window()) window->makeKeyAndOrderFront();
}

void ProtectionViewController::UninstallApp(QObject*) {
  pendingPinAction = PendingPinAction::uninstallApp;
  auto& defaults = platform::UserDefaults::standard();
  // With a PIN enabled nothing is removed here; the method ends once the sheet has been requested.
  if (defaults.boolForKey(PreferenceKey::isPinEnable)) {
    if (appDel && appDel->mainWindow) appDel->mainWindow->beginSheet(verifyPinWC->window());
    return;
  }
  const QString result = uninstall::removeApplicationBundle();
  diagnostics::line(QStringLiteral("Result - ") + result);
  // An empty result means the bundle was removed; any text ends the uninstall with the DNS
  // settings and the login untouched.
  if (!result.isEmpty()) return;
  diagnostics::line(QStringLiteral("Unistall Success"));
  // With protection last stored as off, the engine is not asked to restore anything and the
  // sign-out follows directly.
  if (!defaults.boolForKey(PreferenceKey::dnsLastStatus)) {
    protection = Protection::off;
    sendUninstallSignOut();
    return;
  }
  // The engine calls back before it returns.
  DNSConfiguration::shared().turnProtectionOff([this](bool success) {
    // The sign-out, and with it the exit, waits until no listed service holds the filter.
    if (!success) {
      showAdminAlert(QStringLiteral("found error in close protaction"));
      return;
    }
    protection = Protection::off;
    sendUninstallSignOut();
  });
}

void ProtectionViewController::sendUninstallSignOut() {
  // The reply passes through two callbacks, each holding the screen weakly. If the screen is gone
  // by then, neither the preferences nor the process is touched.
  ApiManager::shared().request(WebService::logout, {}, &CommonWS::printApiError,
                               [weak = weakSelf()](const std::optional<QByteArray>& body) {
                                 CommonWS::shared().handleLogoutResponse(body, [weak](bool status) {
                                   if (auto self = weak.lock())
                                     self->uninstallSignOutCompleted(status);
                                 });
                               });
}

void ProtectionViewController::uninstallSignOutCompleted(bool status) {
  // Without a confirmed sign-out the preferences stay as they are and the application keeps
  // running.
  if (!status) return;
  diagnostics::line(QStringLiteral("Logout success in uninstall"));
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool(PreferenceKey::isLogin, false);
  defaults.setBool(PreferenceKey::isLoggedOut, true);
  // Stored before the exit so that a later keepDNSON check finds protection off and does not set
  // the filter again.
  defaults.setBool(PreferenceKey::dnsLastStatus, false);
  platform::NotificationCenter::defaultCenter().post(NotificationName::dnsState, false);
  // Must stay last, since the preferences and the notification above have to be dealt with while
  // the process still runs.
  platform::exitProcess(0);
}

void ProtectionViewController::buttonToggleWithNotification(
    const platform::Notification& notification) {
  if (!isNumber(notification.object)) return;
  // Only exactly 1 enables: true and 1 do, while 0 and 2 both show the set-up box again and store
  // the PIN as disabled.
  const bool enabled = notification.object.toDouble() == 1.0;
  if (boxSetupPin) boxSetupPin->setHidden(enabled);
  platform::UserDefaults::standard().setBool(PreferenceKey::isPinEnable, enabled);
}

void ProtectionViewController::buttonDNSOnOffWithNotification(
    const platform::Notification& notification) {
  const QVariant& object = notification.object;
  // Stricter than the PIN handler: only a real bool true means on. The integer 1, a string or a
  // missing object all mean off.
  const bool on = object.typeId() == QMetaType::Bool && object.toBool();
  protection = on ? Protection::on : Protection::off;
  updateProtectionUI();
}

void ProtectionViewController::updateProtectionUI() {
  // The widgets are created in loadView, so before that there is nothing to draw; the state itself
  // is kept in `protection`.
  if (!isViewLoaded()) return;
  const bool on = protection == Protection::on;
  stateImageName_ = on ? QStringLiteral("protectionOn") : QStringLiteral("protectionOff");
  if (OnOffimageView) {
    // The name is attached as a property because a pixmap does not carry the name of the image it
    // came from.
    OnOffimageView->setProperty("imageName", stateImageName_);
    // Asked for at 150 by 150, which leaves 15 on each side of the 180 by 180 button.
    OnOffimageView->setPixmap(platform::namedImage(stateImageName_).pixmap(150, 150));
  }
  if (OnOffLbl) OnOffLbl->setText(localized(on ? QStringLiteral("ON") : QStringLiteral("OFF")));
  if (BlockerLbl) {
    BlockerLbl->setText(localized(on ? QStringLiteral("Blocker Is On!")
                                     : QStringLiteral("Tap to Turn on a blocker")));
  }
  setTextColor(OnOffLbl, Qt::black);
  setTextColor(BlockerLbl, Qt::black);
}

void ProtectionViewController::applyLocalizedTexts() {
  if (!isViewLoaded()) return;
  if (btnSetupPin) btnSetupPin->setText(localized(QStringLiteral("Setup Pin Protection")));
  if (lblLive24) lblLive24->setText(localized(QStringLiteral("Live Chat 24/7")));
  if (lblUninstall) lblUninstall->setText(localized(QStringLiteral("Uninstall App")));
  if (btnProtectionOnOff) {
    QFont font = QApplication::font();
    font.setPointSizeF(17);
    font.setWeight(QFont::DemiBold);
    btnProtectionOnOff->setFont(font);
    QPalette palette = btnProtectionOnOff->palette();
    // An alpha of 0.85 on the scale of 255 is 216.75, rounded to 217.
    palette.setColor(QPalette::ButtonText, QColor(0, 0, 0, 217));  // black at alpha 0.85
    btnProtectionOnOff->setPalette(palette);
  }
  // The widths are set in a later turn of the main queue, when the screen may already be gone.
  platform::MainQueue::async([weak = weakSelf()] {
    if (auto self = weak.lock()) self->applyLanguageWidths();
  });
}

void ProtectionViewController::applyLanguageWidths() {
  const auto language =
      platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage);
  // With no language stored, the widths stay as they are, which after loadView means the English
  // ones.
  if (!language) return;
  // The whole code is compared, so a regional form such as "fr-CA" gets the default widths.
  const bool french = *language == u"fr";
  if (uninstallBoxWidthCons) {
    // Set in both cases, not just for French, so that switching back returns this box from 210 to
    // 196 and the PIN box from 313 to 203.
    uninstallBoxWidthCons->setConstant(french ? uninstallWidthFrench : uninstallWidth);
  }
  if (setupPinProtectionWidthCons) {
    setupPinProtectionWidthCons->setConstant(french ? setupPinWidthFrench : setupPinWidth);
  }
}
