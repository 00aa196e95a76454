#pragma once

#include "DevServer.h"
#include "support/FakeNetwork.h"
#include "common/Configuration.h"
#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"
#include "service/HttpSession.h"
#include "service/Reachability.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTest>
#include <QUuid>

inline constexpr quint32 reachableFlags = platform::ReachabilityFlag::reachable;
inline constexpr const char* defaultTokenForTests = "default-token-for-tests";

// The service client in the test process, against the local server on loopback: temporary
// preferences, alerts answered at once, a fake network (reachable unless told otherwise), and a
// bundle identifier of this test's own, so that its keychain items are nobody else's.
class ServiceHarness {
 public:
  explicit ServiceHarness(const QVariantMap& preferences = {}, quint32 flags = reachableFlags,
                          std::optional<QString> systemLanguage = QStringLiteral("en"))
      : app(preferences, std::move(systemLanguage)), network(FakeNetwork::install(flags)) {
    useOwnBundleIdentifier();
    DevServer::Config config;
    config.defaultToken = defaultTokenForTests;
    server = std::make_unique<DevServer>(config);
    QString error;
    started = server->start(&error);
    EXPECT_TRUE(started) << error.toStdString();
    qputenv("TREVLIN_API_BASE_URL", server->apiBaseUrl().toString().toUtf8());
    qputenv("TREVLIN_DEFAULT_API_TOKEN", defaultTokenForTests);
    Configuration::reload();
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

 private:
  void useOwnBundleIdentifier() {
    const QString root = app.useResourceCopy();
    QFile info(root + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    QByteArray text = info.readAll();
    info.close();
    bundleIdentifier =
        QStringLiteral("com.mac.trevlin.test-") + QUuid::createUuid().toString(QUuid::Id128);
    text.replace("<string>com.mac.trevlin</string>",
                 "<string>" + bundleIdentifier.toUtf8() + "</string>");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    info.write(text);
    info.close();
    ASSERT_EQ(platform::Bundle::main().bundleIdentifier(), bundleIdentifier);
  }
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
