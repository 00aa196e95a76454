#pragma once

#include "DevServer.h"
#include "support/FakeNetwork.h"
#include "common/Configuration.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Keychain.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"
#include "service/HttpSession.h"
#include "service/Reachability.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QTest>

inline constexpr quint32 reachableFlags = platform::ReachabilityFlag::reachable;
inline constexpr const char* defaultTokenForTests = "default-token-for-tests";

// The service client in the test process, against the local server on loopback: temporary
// preferences, alerts answered at once, a fake network (reachable unless told otherwise), and a
// bundle identifier of this test's own, so that its keychain items are nobody else's. Signed in
// ("isLogin" true in the preferences), it holds a session of an account on the local server in
// the keychain, as every sign-in leaves one.
class ServiceHarness {
 public:
  explicit ServiceHarness(const QVariantMap& preferences = {}, quint32 flags = reachableFlags,
                          std::optional<QString> systemLanguage = QStringLiteral("en"))
      : app(preferences, std::move(systemLanguage)), network(FakeNetwork::install(flags)) {
    bundleIdentifier = app.useOwnBundleIdentifier();
    EXPECT_FALSE(bundleIdentifier.isEmpty());
    DevServer::Config config;
    config.defaultToken = defaultTokenForTests;
    server = std::make_unique<DevServer>(config);
    QString error;
    started = server->start(&error);
    EXPECT_TRUE(started) << error.toStdString();
    qputenv("TREVLIN_API_BASE_URL", server->apiBaseUrl().toString().toUtf8());
    qputenv("TREVLIN_DEFAULT_API_TOKEN", defaultTokenForTests);
    Configuration::reload();
    if (started && preferences.value(PreferenceKey::isLogin).toBool()) {
      session = server->addAccount(QStringLiteral("signed-in@example.org"), "signed-in-password");
      EXPECT_TRUE(platform::Keychain::write(KeychainItem::loginToken,
                                            QString::fromLatin1(session->token)));
    }
  }

  // Gives the request core a started monitor over the fake network, without the subscription
  // that answers changes with a status sync.
  void attachMonitor() {
    Reachability::Options options;
    options.notificationQueue = Reachability::mainQueue();
    ApiManager::shared().reachability = Reachability::create(options);
    ASSERT_TRUE(ApiManager::shared().reachability);
    ASSERT_TRUE(ApiManager::shared().reachability->startMonitoring());
    QTest::qWait(1);
  }

  AppHarness app;
  std::shared_ptr<FakeNetwork> network;
  std::unique_ptr<DevServer> server;
  bool started = false;
  QString bundleIdentifier;
  std::optional<DevServer::Account> session;  // the signed-in harness's account
};

// What a request's callbacks received.
struct Callbacks {
  int failures = 0;
  int successes = 0;
  std::optional<ServiceError> error;
  std::optional<QByteArray> body;

  ApiManager::FailureCallback failure() {
    return [this](const ServiceError& e) {
      ++failures;
      error = e;
    };
  }
  ApiManager::SuccessCallback success() {
    return [this](const std::optional<QByteArray>& b) {
      ++successes;
      body = b;
    };
  }
  int calls() const { return failures + successes; }
};

// Sends the status sync through the request core with the real reply handling, as every
// sender does it: the failure callback prints the error, the success callback hands the body
// to the status sync's handler. Both are counted in `callbacks`.
inline void sendStatusSync(Callbacks& callbacks) {
  ApiManager::shared().request(
      WebService::syncURL, {{"platform_unique_id", "UUID-1"}},
      [failure = callbacks.failure()](const ServiceError& error) {
        failure(error);
        CommonWS::printApiError(error);
      },
      [success = callbacks.success()](const std::optional<QByteArray>& body) {
        success(body);
        CommonWS::shared().handleSyncURLResponse(body, {});
      });
}

// A whole status sync that sets "isPinSeted" (117 bytes): taken as the service's reply, it is
// stored.
inline const QByteArray syncWithPin =
    R"({"status":true,"code":200,"msg":"ok","version":"3","data":{"pin_protection":)"
    R"({"id":1,"user_id":42,"time":12,"pin":1}}})";
