/*
 * Runs the application from launch to the first screen. The launch sets language, status item and
 * Google session, then starts the recurring check and re-applies the filtering DNS. A click on the
 * status item raises the window, syncs the URL list and only then routes to the PIN sheet, the
 * sign-in sheet or the home screen. The stored preferences decide each branch, so the sync and the
 * PIN notification come before they are read for routing.
 */
#include "app/AppDelegate.h"

#include "common/Alerts.h"
#include "common/Configuration.h"
#include "common/Diagnostics.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pages/FAQWC.h"
#include "app/CommmonFunction.h"
#include "app/ViewController.h"
#include "platform/Assets.h"
#include "platform/Locale.h"
#include "platform/MainQueue.h"
#include "platform/StatusItem.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "protection/DNSConfiguration.h"
#include "service/CommonWS.h"

AppDelegate* sharedAppDelegate() {
  // The cast runs on the first call only and its result is kept, a null one too, so the first call
  // must come after the application has its delegate. The QPointer turns null when the delegate is
  // destroyed.
  static QPointer<AppDelegate> delegate =
      dynamic_cast<AppDelegate*>(platform::Application::shared().delegate());
  return delegate;
}

namespace {

// The launch screen's logo is drawn on a thread of its own while the launch goes on.
const QString& withLaunchScreenPrepared(const QString& value) {
  platform::prepareNamedImage(QStringLiteral("appLogo"),
                              QSize(ViewController::logoSide, ViewController::logoSide));
  // The value passes through unchanged, which lets the image work start inside the first
  // initializer. Members are initialized in declaration order, so signInConfig has to stay
  // declared ahead of wc and shared.
  return value;
}

}  // namespace

// The logo is started first, before the workspace and the rest are set up.
AppDelegate::AppDelegate()
    : signInConfig{withLaunchScreenPrepared(Configuration::shared().googleClientID)},
      wc(std::make_shared<FAQWC>(QStringLiteral("FAQWC"))),
      shared(std::make_unique<platform::Workspace>()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(const platform::Notification&) {
  applyInterfaceLanguage();
  createStatusItem();
  restoreGoogleSignIn();
  // Activations are observed on the workspace's own notification center, not on the default one
  // that carries the PIN state.
  shared->notificationCenter().addObserver(
      this, platform::Workspace::didActivateApplicationNotification,
      [this](const platform::Notification& notification) { printMe(notification); });
  // The keep-on timer runs from before the re-apply, whose failure alert holds the launch until
  // it is closed.
  platform::scheduledTimer(60.0, true, [self = QPointer<AppDelegate>(this)] {
    if (self) self->keepDNSON();
  });
  reapplyFilteringDNS();
  installLaunchAgent();
}

void AppDelegate::applyInterfaceLanguage() {
  const auto systemCode = platform::Locale::currentLanguageCode();
  if (!systemCode) return;
  auto& defaults = platform::UserDefaults::standard();
  const auto stored = defaults.stringForKey(PreferenceKey::currentLanguage);
  // Only an existing choice is replaced: with "en" stored and "fr" from the system, "fr" is
  // written; with nothing stored, nothing is written.
  if (stored && *stored != *systemCode) defaults.setObject(PreferenceKey::currentLanguage, *systemCode);
}

void AppDelegate::createStatusItem() {
  statusItem = platform::StatusBar::system().statusItem(platform::StatusItem::variableLength);
  platform::StatusBarButton* button = statusItem->button();
  if (!button) return;
  button->image = platform::systemSymbolImage(QStringLiteral("hand.raised.fill"), QStringLiteral("icon"));
  button->accessibilityDescription = QStringLiteral("icon");
  button->action = [this](QObject* sender) { showWindow(sender); };
  statusItem->update();
}

void AppDelegate::restoreGoogleSignIn() {
  platform::GoogleSignIn::shared().restorePreviousSignIn(
      [](std::optional<platform::GoogleSignIn::User> user, const QString& error) {
        // The outcome is only logged; the start routing reads the isLogin preference instead.
        diagnostics::line(user && error.isEmpty() ? QStringLiteral("User Signed In")
                                                  : QStringLiteral("No user"));
      });
}

void AppDelegate::reapplyFilteringDNS() {
  // Without a recorded "on" status the launch leaves the DNS settings alone.
  if (!platform::UserDefaults::standard().boolForKey(PreferenceKey::dnsLastStatus)) return;
  DNSConfiguration::shared().turnProtectionOn([](bool inPlace) {
    if (inPlace) {
      CommonWS::shared().syncURL({});
    } else {
      showAlertInTurn(ooopsText(), requiresAdminPrivilegesText(), [] {
        diagnostics::line(QStringLiteral("found error in starting protaction"));
      });
    }
  });
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed(platform::Application& application) {
  // As an accessory the application leaves the Dock, and returning false keeps it running behind
  // its status item.
  application.setActivationPolicy(platform::Application::ActivationPolicy::accessory);
  return false;
}

bool AppDelegate::applicationSupportsSecureRestorableState(platform::Application&) { return true; }

void AppDelegate::showWindow(QObject*) {
  const auto windows = platform::Application::shared().windows();
  if (!windows.isEmpty()) windows.first()->orderFrontRegardless();
  platform::MainQueue::async([self = QPointer<AppDelegate>(this)] {
    CommonWS::shared().syncURL([self] {
      // The sync may finish after the delegate is gone, so the weak pointer is tested again here.
      if (!self) return;
      platform::NotificationCenter::defaultCenter().post(
          NotificationName::pinProtectionOff,
          platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinSeted));
      self->routeToStartScreen();
    });
  });
}

void AppDelegate::routeToStartScreen() {
  auto& defaults = platform::UserDefaults::standard();
  // The PIN comes first, except after a sign-out: that sets isLogin to false and isLoggedOut to
  // true, so a set PIN is passed over and the sign-in sheet is shown.
  if (defaults.boolForKey(PreferenceKey::isPinSeted) &&
      !defaults.boolForKey(PreferenceKey::isLoggedOut)) {
    CommmonFunction::shared().showVerifyPinOnStart();
    return;
  }
  if (!defaults.boolForKey(PreferenceKey::isLogin)) {
    // Through the presenter, which holds the sheet and shows no second one.
    CommmonFunction::shared().showLogInWindow();
    return;
  }
  auto storyboard = platform::Storyboard::named(QStringLiteral("Main"));
  if (!storyboard) return;
  setMainContent(storyboard->instantiate<platform::ViewController>(QStringLiteral("SplitViewController")));
}

void AppDelegate::setMainContent(std::shared_ptr<platform::ViewController> viewController) {
  QString className;
  if (AppDelegate* delegate = sharedAppDelegate(); delegate && delegate->mainWindow) {
    if (const auto& content = delegate->mainWindow->contentViewController())
      className = QString::fromLatin1(content->metaObject()->className());
  }
  // A home screen already in place is kept with its state, and the newly built controller is
  // dropped. With no window or content the name stays empty and the test fails.
  if (className.contains(u"SplitViewController")) return;
  if (!mainWindow || !viewController) return;
  mainWindow->setContentViewController(std::move(viewController));
  // The home screen draws under a bare title bar; the sidebar's sign-out makes the bar opaque
  // again.
  mainWindow->setTitleVisibility(platform::Window::TitleVisibility::hidden);
  mainWindow->setTitlebarAppearsTransparent(true);
}
