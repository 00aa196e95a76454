// The session token in a keychain that is not ready at the first read: its store not yet up,
// or its collection locked (the store then answers that there is no such item). Signed in,
// nothing goes out with the default token, which the service would refuse, ending the session.

#include "PrivateSecretService.h"
#include "ServiceHarness.h"
#include "common/PreferenceKeys.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A signed-in harness whose session token is kept in a private Secret Service, which is then
// left not ready for the requests of the test.
class KeychainNotReady : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.started);
    ASSERT_TRUE(store.isBusUp());
    service.attachMonitor();
    ASSERT_TRUE(store.startStore());
    ASSERT_TRUE(platform::Keychain::write(KeychainItem::loginToken, token()));
    platform::Keychain::forgetCached();
  }

  QString token() const { return QString::fromLatin1(service.session->token); }
  // The last request to the endpoint, kept in `last`; none when there was none.
  const DevServer::Request* lastTo(const char* endpoint) const {
    const auto requests = service.server->requestsTo(endpoint);
    return requests.empty() ? nullptr : &(last = requests.back());
  }
  void expectSignedIn() const {
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isLogin));
    EXPECT_FALSE(defaults.object(PreferenceKey::isLoggedOut).isValid());
  }

  ServiceHarness service{{{PreferenceKey::isLogin, true}}};
  PrivateSecretService store;
  mutable DevServer::Request last;
};

// The request (the website block list's, which only a session may ask for) waits while the
// store is down or locked, and goes out with the stored token once the store is up and
// unlocked again.
TEST_F(KeychainNotReady, aSignedInRequestWaitsForTheTokenAndGoesOutWithIt) {
  struct Case {
    const char* name;
    bool lockOnly;  // the store stays up with its collection locked
  };
  for (const Case& c : {Case{"storeNotUp", false}, Case{"collectionLocked", true}}) {
    SCOPED_TRACE(c.name);
    service.server->clearRequests();
    platform::Keychain::forgetCached();
    if (c.lockOnly) {
      ASSERT_TRUE(store.lockCollection());
    } else {
      store.stopStore();
    }
    Callbacks callbacks;
    ApiManager::shared().request(WebService::getBlockWebsiteByUser,
                                 {{"user_id", QString::number(service.session->id)}},
                                 callbacks.failure(), callbacks.success());
    QTest::qWait(1500);
    EXPECT_TRUE(service.server->requests().empty()) << "nothing goes out without the token";
    EXPECT_EQ(callbacks.calls(), 0);

    store.stopStore();
    ASSERT_TRUE(store.startStore());
    ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }, 10000));
    EXPECT_EQ(callbacks.successes, 1);
    ASSERT_NE(lastTo("getblockwebsitebyuser"), nullptr);
    EXPECT_EQ(service.server->requests().size(), 1u);
    EXPECT_EQ(last.header("Authorization"), "Bearer " + token().toLatin1());
    expectSignedIn();
  }
}

// A store that stays down: after the wait the request fails with its own error, nothing is
// sent and the session stays. Signed out, the default token goes out at once, as always.
TEST_F(KeychainNotReady, aTokenThatNeverComesFailsTheRequestAndKeepsTheSession) {
  store.stopStore();
  ApiManager::shared().setTokenWaitForTesting(1500ms);
  Callbacks callbacks;
  QElapsedTimer clock;
  clock.start();
  ::testing::internal::CaptureStdout();
  ApiManager::shared().request(WebService::checkPin, {{"pin", "123456"}}, callbacks.failure(),
                               callbacks.success());
  const bool ended = waitUntil([&] { return callbacks.calls() == 1; }, 10000);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended);
  EXPECT_GE(clock.elapsed(), 1400);
  EXPECT_LT(clock.elapsed(), 8000);
  ASSERT_EQ(callbacks.failures, 1);
  EXPECT_EQ(callbacks.error->kind, ServiceError::Kind::noToken);
  EXPECT_NE(out.find("Error : the session token could not be read from the keychain within 1.5 "
                     "seconds; the request was not sent\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("123456"), std::string::npos);
  EXPECT_TRUE(service.server->requests().empty());
  expectSignedIn();

  platform::UserDefaults::standard().setBool(PreferenceKey::isLogin, false);
  Callbacks signedOut;
  ApiManager::shared().request(WebService::syncURL, {}, signedOut.failure(), signedOut.success());
  ASSERT_TRUE(waitUntil([&] { return signedOut.calls() == 1; }));
  EXPECT_EQ(signedOut.successes, 1);
  ASSERT_NE(lastTo("sync-url"), nullptr);
  EXPECT_EQ(last.header("Authorization"), QByteArray("Bearer ") + defaultTokenForTests);
}

// A token this process removed itself (a sign-in whose reply had no data) is surely gone: the
// default token goes out at once, signed in or not.
TEST_F(KeychainNotReady, aTokenRemovedHereSendsTheDefaultTokenAtOnce) {
  ASSERT_TRUE(platform::Keychain::remove(KeychainItem::loginToken));
  Callbacks callbacks;
  ApiManager::shared().request(WebService::syncURL, {}, callbacks.failure(), callbacks.success());
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }, 1000));
  EXPECT_EQ(callbacks.successes, 1);
  ASSERT_NE(lastTo("sync-url"), nullptr);
  EXPECT_EQ(last.header("Authorization"), QByteArray("Bearer ") + defaultTokenForTests);
}

}  // namespace
