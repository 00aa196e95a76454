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
  logo->setPixmap(platform::namedImage(QStringLiteral("appLogo")).pixmap(logoSide, logoSide));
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
