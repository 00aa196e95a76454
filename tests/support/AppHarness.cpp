/*
 * Sets up process-wide state in the constructor, starts the application in a separate launch()
 * call, and gives tests helpers that wait for, inspect and close its windows. Between those two
 * steps a test can still swap the bundle's resources. The sidebar lookup polls the content class
 * name through waitUntil, which keeps events running meanwhile.
 */
#include "support/AppHarness.h"

#include "app/MainStoryboard.h"
#include "app/SidebarViewController.h"
#include "common/Configuration.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Locale.h"
#include "platform/SplitViewController.h"
#include "platform/UserDefaults.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QUuid>

AppHarness::AppHarness(const QVariantMap& preferences, std::optional<QString> systemLanguage) {
  // An empty value counts as unset; when a root is already exported, mac_ stays null.
  if (qEnvironmentVariableIsEmpty("TREVLIN_MAC_ROOT")) {
    mac_ = std::make_unique<trevlin::hostsim::SimulatedMac>();
    mac_->exportToEnvironment();
  }
  // The installed factory holds only a weak pointer, so network_ keeps the fake alive; without it,
  // creating a flag source fails with error 1001.
  network_ = FakeNetwork::install(platform::ReachabilityFlag::reachable);
  // Port 9 (discard) on loopback: nothing listens, so a request fails at once.
  qputenv("TREVLIN_API_BASE_URL", "http://127.0.0.1:9/api/v3/");
  Configuration::reload();
  platform::Locale::setSystemLanguageForTesting(std::move(systemLanguage));
  platform::Alert::enableTestMode();
  // Set before standard() is first used here, so the preferences below land in the temporary
  // folder.
  platform::UserDefaults::setStandardPath(dir_.filePath(QStringLiteral("defaults.json")));
  auto& defaults = platform::UserDefaults::standard();
  for (auto it = preferences.cbegin(); it != preferences.cend(); ++it)
    defaults.setObject(it.key(), it.value());
  defineMainStoryboard();
}

void AppHarness::launch() { platform::Application::shared().launchMainInterface(); }

platform::Window* AppHarness::mainWindow() const {
  AppDelegate* d = delegate();
  return d ? d->mainWindow.data() : nullptr;
}

QString AppHarness::useResourceCopy() {
  const QString root = dir_.filePath(QStringLiteral("Resources"));
  const QString source = QStringLiteral(":/Resources");
  QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // Drops the 11-character prefix: ":/Resources/a/b.png" becomes root + "/a/b.png".
    const QString target = root + path.mid(source.size());
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy does not overwrite, so a repeated call keeps files already there, edits
    // included.
    QFile::copy(path, target);
    // Copies of Qt resources come out read-only; rewriting Info.plist needs the write permission.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
  }
  platform::Bundle::main().setResourcePath(root);
  return root;
}

QString AppHarness::useOwnBundleIdentifier() {
  const QString root = useResourceCopy();
  QFile info(root + QStringLiteral("/Info.plist"));
  if (!info.open(QIODevice::ReadOnly)) return {};
  QByteArray text = info.readAll();
  info.close();
  const QString identifier =
      QStringLiteral("com.mac.trevlin.test-") + QUuid::createUuid().toString(QUuid::Id128);
  text.replace("<string>com.mac.trevlin</string>",
               "<string>" + identifier.toUtf8() + "</string>");
  if (!info.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  info.write(text);
  info.close();
  // Reading the identifier back through the bundle also catches a replacement that matched
  // nothing; the result is then empty.
  return platform::Bundle::main().bundleIdentifier() == identifier ? identifier : QString();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // The condition is tested before the deadline, so even a timeout of 0 checks it once.
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

bool closeByFrame(platform::Window* window) {
  if (!window || !QTest::qWaitForWindowExposed(window) || !window->windowHandle()) return false;
  QCloseEvent request;
  // sendEvent delivers synchronously; true means the request was delivered, not that the window
  // closed.
  QCoreApplication::sendEvent(window->windowHandle(), &request);
  QTest::qWait(20);  // the close button's action runs on a later turn
  return true;
}

QString mainContentClass(platform::Window* window) {
  if (!window || !window->contentViewController()) return {};
  return QString::fromLatin1(window->contentViewController()->metaObject()->className());
}

std::shared_ptr<SidebarViewController> homeScreenSidebar(platform::Window* window) {
  // A null window yields an empty class name, so this waits out the default 5000 ms.
  if (!waitUntil([&] { return mainContentClass(window) == "SplitViewController"; })) return {};
  const auto split =
      std::dynamic_pointer_cast<platform::SplitViewController>(window->contentViewController());
  // front() needs a non-empty list; a first item of another class gives null through the cast.
  if (!split || split->splitViewItems().empty()) return {};
  return std::dynamic_pointer_cast<SidebarViewController>(
      split->splitViewItems().front()->viewController);
}
