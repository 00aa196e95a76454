#include "app/ViewController.h"

#include "app/AppDelegate.h"
#include "app/CommmonFunction.h"
#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "platform/Assets.h"
#include "platform/FileManager.h"
#include "platform/MainQueue.h"
#include "platform/Storyboard.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QVBoxLayout>

ViewController::ViewController() : appDelegate(sharedAppDelegate()) {}

void ViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("launchScreen"));
  auto* layout = new QVBoxLayout(view);
  auto* logo = new QLabel(view);
  logo->setObjectName(QStringLiteral("appLogoImageView"));
  logo->setAlignment(Qt::AlignCenter);
  // The logo is drawn on a thread of its own from the start of the launch; the screen takes it
  // only as it appears, so the work of viewDidLoad goes on meanwhile. Until then a clear image
  // of the same size holds its place: a label with nothing in it would measure text, and that
  // loads the system's fonts, which the launch screen never needs.
  QPixmap placeholder(logoSide, logoSide);
  placeholder.fill(Qt::transparent);
  logo->setPixmap(placeholder);
  layout->addWidget(logo);
  appLogoImageView = logo;
  setView(view);
}

void ViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  const auto documents = platform::FileManager::documentDirectoryURLs();
  if (!documents.isEmpty()) diagnostics::line(documents.first().toString());
  ApiManager::shared().setupReachability();
  CommonWS::shared().syncURL([] {});
}

void ViewController::viewWillAppear() {
  platform::ViewController::viewWillAppear();
  if (appLogoImageView) {
    appLogoImageView->setPixmap(
        platform::namedImage(QStringLiteral("appLogo")).pixmap(logoSide, logoSide));
  }
}

void ViewController::viewDidAppear() {
  platform::ViewController::viewDidAppear();
  auto storyboard = platform::Storyboard::named(QStringLiteral("Main"));
  if (platform::Window* w = window()) w->orderFront();
  // The scheduled routing holds the launch screen: it runs even if the screen has been
  // replaced by then.
  auto self = sharedAs<ViewController>();
  platform::MainQueue::asyncAfter(1500, [self, storyboard] { self->routeToStartScreen(storyboard); });
}

void ViewController::routeToStartScreen(const std::shared_ptr<platform::Storyboard>& storyboard) {
  auto& defaults = platform::UserDefaults::standard();
  const bool isLogin = defaults.boolForKey(PreferenceKey::isLogin);
  CommonWS::shared().syncURL([] {});
  if (defaults.boolForKey(PreferenceKey::isPinSeted) &&
      !defaults.boolForKey(PreferenceKey::isLoggedOut)) {
    CommmonFunction::shared().showVerifyPinOnStart();
    return;
  }
  if (!isLogin) {
    CommmonFunction::shared().showLogInWindow();
    return;
  }
  if (!storyboard) return;
  auto home = storyboard->instantiate<platform::ViewController>(QStringLiteral("SplitViewController"));
  if (appDelegate) appDelegate->setMainContent(home);
}
