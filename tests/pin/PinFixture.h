#pragma once

// What the PIN sheet tests share: the local server with a signed-in account that has a PIN (its
// session token in the keychain), a simulated Mac, a window to carry the sheets, and ways to read
// what the sheets posted and showed.

#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "platform/WindowController.h"
#include "protection/ProtectionFixture.h"
#include "service/ServiceHarness.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QWindow>
#include <memory>
#include <optional>

namespace pin_testing {

inline const QString email = QStringLiteral("ada@example.org");
inline const QString thePin = QStringLiteral("482913");

// One posted notification.
struct Posted {
  QString name;
  QVariant object;
};

class PinTest : public ::testing::Test {
 protected:
  // The service with a signed-in account and (unless told otherwise) its PIN; `launch` also runs
  // the application up to its home screen (needed where the sheets reach the application delegate's
  // main window).
  void start(QVariantMap preferences = {}, bool launch = false, bool withPin = true) {
    service = std::make_unique<ServiceHarness>(preferences);
    ASSERT_TRUE(service->started);
    account = server().addAccount(email, QStringLiteral("secret-password"));
    if (withPin) {
      ASSERT_TRUE(server().setPin(email, thePin, 24));
    }
    ASSERT_TRUE(
        platform::Keychain::write(KeychainItem::loginToken, QString::fromLatin1(account.token)));
    defaults().setInteger(PreferenceKey::userID, account.id);
    if (launch) {
      service->app.launch();
      window = service->app.mainWindow();
      ASSERT_NE(window, nullptr);
    } else {
      service->attachMonitor();
      ownWindow = std::make_unique<platform::Window>();
      ownWindow->resize(800, 500);
      ownWindow->orderFront();
      window = ownWindow.get();
    }
    for (const QString& name :
         {NotificationName::pinProtectionOff, NotificationName::dnsState,
          NotificationName::blockAppSwitchState, NotificationName::blackListWebsiteState}) {
      platform::NotificationCenter::defaultCenter().addObserver(
          &observer, name, [this](const platform::Notification& n) {
            posted.push_back({n.name, n.object});
          });
    }
  }

  DevServer& server() { return *service->server; }
  platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  // Loads the controller's window and begins it as a sheet of the test's window.
  void present(platform::WindowController& controller) {
    window->beginSheet(controller.window());
    ASSERT_EQ(window->attachedSheet(), controller.window());
  }

  template <class T = QAbstractButton>
  T* control(platform::WindowController& controller, const char* name) {
    auto* found = controller.window()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  static void closeByFrame(platform::Window* window) { ASSERT_TRUE(::closeByFrame(window)); }

  void click(platform::WindowController& controller, const char* name) {
    auto* button = control(controller, name);
    if (!button) return;
    // A window shown a moment ago takes no input until it is exposed.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(button->window()));
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Waits until the endpoint has received `count` requests and every reply has been handled
  // (the client lets go of a reply once its handling has returned).
  bool waitForRequests(const QString& endpoint, size_t count = 1) {
    return waitUntil([&] {
      return server().requestsTo(endpoint).size() >= count &&
             HttpSession::shared().requestsInFlight() == 0;
    });
  }

  std::optional<QString> lastField(const QString& endpoint, const QString& field) {
    const auto requests = server().requestsTo(endpoint);
    if (requests.empty()) return std::nullopt;
    return requests.back().field(field);
  }

  std::vector<Posted> postedNamed(const QString& name) const {
    std::vector<Posted> found;
    for (const auto& p : posted)
      if (p.name == name) found.push_back(p);
    return found;
  }

  // Whether the Secret Service holds this application's item "pin", asked as the user would ask
  // it: `secret-tool search --all --unlock user pin`, narrowed to this test's service name so
  // that the items other tests add and remove meanwhile do not disturb the listing.
  bool secretServiceHoldsPin() const {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {"search", "--all", "--unlock", "user", KeychainItem::pin, "server",
                service->bundleIdentifier});
    EXPECT_TRUE(tool.waitForFinished(10000));
    // The item's label is the service name; its attributes are listed on the error output.
    return tool.readAllStandardOutput().contains("label = " + service->bundleIdentifier.toUtf8());
  }

  bool alertSaid(const QString& title, const QString& message) const {
    for (const auto& alert : platform::Alert::history())
      if (alert.messageText == title && alert.informativeText == message) return true;
    return false;
  }

  protection_testing::ExportedMac env;
  std::unique_ptr<ServiceHarness> service;
  DevServer::Account account;
  std::unique_ptr<platform::Window> ownWindow;
  platform::Window* window = nullptr;
  QObject observer;
  std::vector<Posted> posted;
};

}  // namespace pin_testing
