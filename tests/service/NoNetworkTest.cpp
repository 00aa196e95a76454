#include "ServiceHarness.h"
#include "common/PreferenceKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

#include <gtest/gtest.h>

namespace {

bool showedNoNetworkAlert(qsizetype index = 0) {
  const auto& history = platform::Alert::history();
  return history.size() > index && history[index].messageText == "Ooops" &&
         history[index].informativeText == "Network Not Reachable";
}

// Without a route: the alert (once a main window is recorded), nothing sent, no callback; a
// later request is unaffected.
TEST(NoNetwork, showsTheAlertSendsNothingAndCallsNothingBack) {
  ServiceHarness service({}, 0);
  ASSERT_TRUE(service.started);
  service.app.launch();
  ASSERT_TRUE(waitUntil([&] { return showedNoNetworkAlert(); }));
  ASSERT_TRUE(service.app.mainWindow());
  platform::Alert::clearHistory();

  int completions = 0;
  Callbacks callbacks;
  ApiManager::shared().request(WebService::logout, {}, callbacks.failure(), callbacks.success());
  CommonWS::shared().checkPin(1, "123456", [&](auto, bool) { ++completions; });
  CommonWS::shared().syncURL([&] { ++completions; });
  QTest::qWait(200);
  EXPECT_EQ(callbacks.calls(), 0);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(platform::Alert::history().size(), 3);
  for (qsizetype i = 0; i < 3; ++i) EXPECT_TRUE(showedNoNetworkAlert(i)) << i;
  EXPECT_TRUE(service.server->requests().empty());

  // The network comes back: the change runs a status sync, and requests go out again.
  service.network->change(reachableFlags);
  ASSERT_TRUE(waitUntil([&] { return service.server->requestsTo("sync-url").size() == 1; }));
  service.server->queueReply("logout", DevServer::Reply::noBody(204));
  ApiManager::shared().request(WebService::logout, {}, callbacks.failure(), callbacks.success());
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }));
}

TEST(NoNetwork, withoutAMainWindowNothingIsShown) {
  ServiceHarness service({}, 0);
  service.attachMonitor();
  Callbacks callbacks;
  ApiManager::shared().request(WebService::syncURL, {}, callbacks.failure(), callbacks.success());
  QTest::qWait(100);
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_EQ(callbacks.calls(), 0);
  EXPECT_TRUE(service.server->requests().empty());
}

TEST(NoNetwork, withoutAMonitorEveryRequestCountsAsOffline) {
  ServiceHarness service;
  service.network->failures.create = true;
  ApiManager::shared().setupReachability();
  EXPECT_EQ(ApiManager::shared().reachability, nullptr);
  Callbacks callbacks;
  ApiManager::shared().request(WebService::syncURL, {}, callbacks.failure(), callbacks.success());
  QTest::qWait(100);
  EXPECT_EQ(callbacks.calls(), 0);
  EXPECT_TRUE(service.server->requests().empty());
}

// The request core answers its own monitor's announcements with a status sync: the first
// reading after the start, and every change.
TEST(ReachabilitySync, eachAnnouncementOfTheOwnMonitorRunsAStatusSync) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  ::testing::internal::CaptureStdout();
  ApiManager::shared().setupReachability();
  ASSERT_TRUE(waitUntil([&] { return service.server->requestsTo("sync-url").size() == 1; }));

  // Another monitor's announcements are not the core's business.
  Reachability::Options options;
  options.notificationQueue = Reachability::mainQueue();
  auto other = Reachability::create(options);
  ASSERT_TRUE(other->startMonitoring());
  service.network->change(reachableFlags | platform::ReachabilityFlag::isDirect);
  ASSERT_TRUE(waitUntil([&] { return service.server->requestsTo("sync-url").size() == 2; }));
  QTest::qWait(200);
  EXPECT_EQ(service.server->requestsTo("sync-url").size(), 2u);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("reached\n"), std::string::npos);
  EXPECT_NE(out.find("reachability changed\n"), std::string::npos);

  // A second set-up (the launch screen loads again) replaces the monitor: one sync for its
  // first reading, and only the new one is listened to.
  const auto first = ApiManager::shared().reachability;
  ApiManager::shared().setupReachability();
  EXPECT_NE(ApiManager::shared().reachability, first);
  ASSERT_TRUE(waitUntil([&] { return service.server->requestsTo("sync-url").size() == 3; }));
  service.network->change(reachableFlags);
  ASSERT_TRUE(waitUntil([&] { return service.server->requestsTo("sync-url").size() == 4; }));
  QTest::qWait(200);
  EXPECT_EQ(service.server->requestsTo("sync-url").size(), 4u);
}

// The network drops while the main window is shown: the change's status sync meets the gate.
TEST(ReachabilitySync, aDropWhileTheWindowIsShownShowsTheAlert) {
  ServiceHarness service({{PreferenceKey::isLogin, true}});
  ASSERT_TRUE(service.started);
  service.app.launch();
  ASSERT_TRUE(waitUntil(
      [&] { return mainContentClass(service.app.mainWindow()) == "SplitViewController"; }));
  ASSERT_TRUE(platform::Alert::history().isEmpty());
  ::testing::internal::CaptureStdout();
  service.network->change(0);
  ASSERT_TRUE(waitUntil([&] { return showedNoNetworkAlert(); }));
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("not reachable\n"), std::string::npos);
}

}  // namespace
