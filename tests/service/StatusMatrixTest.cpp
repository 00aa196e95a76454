/*
 * Checks what the request core and the application do with replies from a local server. The first
 * part sends one request for each pairing of reply and endpoint, and looks at which callback runs
 * and which alert shows. The second part launches the application, lets its own status syncs
 * finish, and then has one call answered with 401 and JSON. Depending on the sign-in state and the
 * endpoint, the account's data is removed and the launch screen returns, or the window merely
 * comes to the front. Preferences, keychain, alerts and windows are shared by the process, so each
 * test sets up its own harness first.
 */
#include "ServiceHarness.h"
#include "app/CommmonFunction.h"
#include "app/ViewController.h"
#include "common/PreferenceKeys.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

#include <gtest/gtest.h>

namespace {

using Reply = DevServer::Reply;

enum class Outcome { failure, success };

struct StatusCase {
  const char* name;
  // A function, so that each test makes its own reply when it runs and not while the table is
  // being set up.
  std::function<Reply()> reply;
  Outcome expected;
  // Set in the failure cases only; the test dereferences it there without a check.
  std::optional<ServiceError::Kind> error;
  const char* alert;  // the "Ooops" alert's message, or none
  // "" and nullptr differ: "" is an empty body that reaches the success callback, nullptr belongs
  // to cases that end in failure.
  const char* body;   // what the success callback receives
};

struct MatrixCase {
  StatusCase status;
  WebService endpoint;
};

void PrintTo(const MatrixCase& c, std::ostream* os) {
  *os << c.status.name << " for " << c.endpoint.path().toStdString();
}

const nlohmann::json envelope500 = {
    {"status", false}, {"code", 500}, {"msg", "broken"}, {"version", "3"}};

// An empty body is an emptyBody error with 200, but a success with 204 and 205. An HTTP error
// status doesn't select the failure callback by itself: 500 with JSON shows the alert and goes on
// to success, 500 with HTML fails as notJSON. The expected JSON text has its keys in alphabetical
// order, as nlohmann::json keeps them, and is compared byte for byte.
const StatusCase statusCases[] = {
    {"ok200EmptyBody", [] { return Reply::noBody(200); }, Outcome::failure,
     ServiceError::Kind::emptyBody, nullptr, nullptr},
    {"noContent204", [] { return Reply::noBody(204); }, Outcome::success, std::nullopt, nullptr,
     ""},
    {"resetContent205", [] { return Reply::noBody(205); }, Outcome::success, std::nullopt, nullptr,
     ""},
    {"bareTrue200", [] { return Reply::raw(200, "true", "application/json"); }, Outcome::success,
     std::nullopt, nullptr, "true"},
    {"error500WithJSON", [] { return Reply::json(500, envelope500); }, Outcome::success,
     std::nullopt, "error Code :500",
     R"({"code":500,"msg":"broken","status":false,"version":"3"})"},
    {"error500WithHTML", [] { return Reply::notJson(500); }, Outcome::failure,
     ServiceError::Kind::notJSON, nullptr, nullptr},
    {"unauthorized401WithHTML", [] { return Reply::notJson(401); }, Outcome::failure,
     ServiceError::Kind::notJSON, nullptr, nullptr},
    {"connectionReset", [] { return Reply::connectionReset(); }, Outcome::failure,
     ServiceError::Kind::transport, nullptr, nullptr},
};

// Pairs the 8 replies with 2 endpoints, giving 16 cases.
std::vector<MatrixCase> matrix() {
  std::vector<MatrixCase> cases;
  for (const StatusCase& status : statusCases) {
    cases.push_back({status, WebService::syncURL});
    cases.push_back({status, WebService::blockWebsite});
  }
  return cases;
}

class StatusMatrix : public ::testing::TestWithParam<MatrixCase> {};

// Which callback runs and which alert shows, for each kind of reply; the session stays.
TEST_P(StatusMatrix, handsTheReplyToOneCallback) {
  const StatusCase& c = GetParam().status;
  const WebService endpoint = GetParam().endpoint;
  ServiceHarness service({{PreferenceKey::isLogin, true}, {PreferenceKey::userID, 42}});
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  // Sticky: the HTTP client tries once more, on a new connection, when a kept one ends before
  // any reply came.
  service.server->setStickyReply(endpoint.path(), c.reply());

  Callbacks callbacks;
  // Stays at -1 if the success callback never runs, which can't be mistaken for a count of alerts.
  qsizetype alertsWhenHandedOn = -1;
  auto success = callbacks.success();
  ApiManager::shared().request(endpoint, {{"user_id", "42"}}, callbacks.failure(),
                               [&](const std::optional<QByteArray>& body) {
                                 // Read inside the callback, because a count taken after the wait
                                 // couldn't tell whether the alert came before or after the body
                                 // was handed on.
                                 alertsWhenHandedOn = platform::Alert::history().size();
                                 success(body);
                               });
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() > 0; }));
  // Leaves time for a second callback, which the count below would show.
  QTest::qWait(20);
  EXPECT_EQ(callbacks.calls(), 1);

  if (c.expected == Outcome::failure) {
    ASSERT_EQ(callbacks.failures, 1);
    EXPECT_EQ(callbacks.error->kind, *c.error);
  } else {
    ASSERT_EQ(callbacks.successes, 1);
    // Even for 204 and 205 the callback must receive a body that is present, though empty.
    ASSERT_TRUE(callbacks.body);
    EXPECT_EQ(*callbacks.body, QByteArray(c.body));
  }
  if (c.alert) {
    ASSERT_EQ(platform::Alert::history().size(), 1);
    EXPECT_EQ(platform::Alert::history().first().messageText, "Ooops");
    EXPECT_EQ(platform::Alert::history().first().informativeText, c.alert);
    EXPECT_EQ(alertsWhenHandedOn, 1) << "the reply goes on after the alert was closed";
  } else {
    EXPECT_TRUE(platform::Alert::history().isEmpty());
  }
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isLogin));
  EXPECT_EQ(platform::UserDefaults::standard().integerForKey(PreferenceKey::userID), 42);
}

INSTANTIATE_TEST_SUITE_P(Replies, StatusMatrix, ::testing::ValuesIn(matrix()), [](const auto& p) {
  // Gives names such as "noContent204_syncURL". Everything other than syncURL is called
  // blockWebsite, so a third endpoint in matrix() needs a name of its own here; duplicate test
  // names aren't accepted.
  return std::string(p.param.status.name) + "_" +
         (p.param.endpoint == WebService::syncURL ? "syncURL" : "blockWebsite");
});

// --- HTTP 401 with a JSON body, through the real launch ---

const nlohmann::json unauthenticated = {
    {"status", false}, {"code", 401}, {"msg", "Unauthenticated."}, {"version", "3"}};

// The application launched against the local server, with a session of the server's and a PIN
// being set in the keychain, and the launch's own status syncs answered.
class SessionEnd : public ::testing::TestWithParam<WebService::Case> {
 protected:
  // Its assertions only leave this helper, so callers check HasFatalFailure() before they use
  // `window`. The harness has to exist before the keychain is written, since its constructor sets
  // this test's own bundle identifier, and everything must be stored before the application
  // launches.
  void launch(bool signedOut) {
    QVariantMap preferences{{PreferenceKey::userEmail, "ada@example.org"},
                            {PreferenceKey::currentLanguage, "en"},
                            {PreferenceKey::blockedAppDetails, QStringList{"Poker"}},
                            {PreferenceKey::dnsServersBeforeFilter,
                             QVariantMap{{"Wi-Fi", QStringList{"8.8.8.8"}}}},
                            {PreferenceKey::isPinEnable, true},
                            {PreferenceKey::userID, 7}};
    if (signedOut) {
      preferences.insert(PreferenceKey::isLoggedOut, true);
    } else {
      preferences.insert(PreferenceKey::isLogin, true);
    }
    service = std::make_unique<ServiceHarness>(preferences);
    ASSERT_TRUE(service->started);
    // Needed in both states: signed out, the harness adds no account of its own; signed in, this
    // token replaces the one it wrote.
    const auto account = service->server->addAccount("ada@example.org", "secret-password");
    ASSERT_TRUE(
        platform::Keychain::write(KeychainItem::loginToken, QString::fromLatin1(account.token)));
    ASSERT_TRUE(platform::Keychain::write(KeychainItem::pin, "123456"));

    service->app.launch();
    window = service->app.mainWindow();
    ASSERT_NE(window, nullptr);
    if (signedOut) {
      // Each state has its own sign that routing is over: the sign-in sheet on the window, or the
      // split view as its content.
      ASSERT_TRUE(
          waitUntil([&] { return logInSheet && window->attachedSheet() == logInSheet->window(); }));
    } else {
      ASSERT_TRUE(waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }));
    }
    // The syncs of the launch screen's load, of the monitor's first reading and of the routing.
    ASSERT_TRUE(waitUntil([&] { return service->server->requestsTo("sync-url").size() == 3; }));
    // Lets the replies to those syncs be handled. The alert history is cleared afterwards, so that
    // later checks see only what the 401 caused.
    QTest::qWait(100);
    platform::Alert::clearHistory();
  }

  // Sends the call that the service answers with 401 and JSON; nothing may be called back.
  void answer401(WebService endpoint) {
    // Queued before the call is made, so that the reply is ready when the request arrives.
    service->server->queueReply(endpoint.path(), Reply::json(401, unauthenticated));
    // The launch has already asked sync-url three times, so arrival is seen as an increase over
    // this count.
    const size_t before = service->server->requestsTo(endpoint.path()).size();
    if (endpoint == WebService::syncURL) {
      CommonWS::shared().syncURL([this] { ++completions; });
    } else {
      CommonWS::shared().blockWebsite("casino.example", [this](auto, bool) { ++completions; });
    }
    ASSERT_TRUE(
        waitUntil([&] { return service->server->requestsTo(endpoint.path()).size() > before; }));
    // The wait above ends when the request has arrived, not when its reply was handled; this
    // leaves time for the handling and for a completion that shouldn't come.
    QTest::qWait(150);
  }

  // Everything of the account goes; what belongs to this Mac stays.
  void expectEverythingRemoved() {
    auto& defaults = platform::UserDefaults::standard();
    for (const QString& key :
         {PreferenceKey::userEmail, PreferenceKey::isPinEnable, PreferenceKey::userID})
      EXPECT_FALSE(defaults.object(key).isValid()) << key.toStdString();
    EXPECT_EQ(defaults.stringForKey(PreferenceKey::currentLanguage), "en");
    EXPECT_EQ(defaults.stringArrayForKey(PreferenceKey::blockedAppDetails), QStringList{"Poker"});
    EXPECT_EQ(defaults.object(PreferenceKey::dnsServersBeforeFilter).toMap().value("Wi-Fi").toStringList(),
              QStringList{"8.8.8.8"});
    EXPECT_FALSE(defaults.boolForKey(PreferenceKey::isLogin));
    EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isLoggedOut));
    // The reads that follow should show what the keychain holds, not a value remembered from
    // before.
    platform::Keychain::forgetCached();
    EXPECT_EQ(platform::Keychain::read(KeychainItem::loginToken), std::nullopt);
    EXPECT_EQ(platform::Keychain::read(KeychainItem::pin), std::nullopt);
    // The launch screen at 795 by 594 points with an opaque title bar.
    EXPECT_EQ(mainContentClass(window), "ViewController");
    // Callers set `launchScreenBefore` before the 401; left empty, this comparison would prove
    // nothing.
    EXPECT_NE(window->contentViewController(), launchScreenBefore);
    // Equal minimum and maximum sizes mean that the window can't be resized.
    EXPECT_EQ(window->minimumSize(), QSize(795, 594));
    EXPECT_EQ(window->maximumSize(), QSize(795, 594));
    EXPECT_FALSE(window->titlebarAppearsTransparent());
  }

  std::unique_ptr<ServiceHarness> service;
  platform::Window* window = nullptr;
  platform::ViewControllerPtr launchScreenBefore;
  // Counts completions of the calls made by answer401(); the tests expect it to stay at 0.
  int completions = 0;
};

TEST_P(SessionEnd, signedInTheSheetEndsEverythingGoesAndTheSignInSheetOpens) {
  launch(false);
  if (HasFatalFailure()) return;
  launchScreenBefore = window->contentViewController();
  auto* openSheet = new platform::Window;
  // The window may be gone once its sheet has ended. After the 401 the test therefore uses
  // `openSheet` only as an address to search for and never dereferences it.
  openSheet->releaseWhenClosed();
  window->beginSheet(openSheet);
  ASSERT_EQ(window->attachedSheet(), openSheet);

  answer401(GetParam());
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(window->sheets().contains(openSheet));
  expectEverythingRemoved();
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  // The new launch screen routes, 1.5 seconds after it appeared, to the sign-in sheet.
  ASSERT_TRUE(
      waitUntil([&] { return logInSheet && window->attachedSheet() == logInSheet->window(); }));
  EXPECT_EQ(window->sheets().size(), 1);
}

// Removes the hyphen from the path, since test names can't contain one: "sync-url" becomes
// "syncurl".
INSTANTIATE_TEST_SUITE_P(Endpoints, SessionEnd,
                         ::testing::Values(WebService::syncURL, WebService::blockWebsite),
                         [](const auto& p) {
                           return WebService(p.param).path().remove(u'-').toStdString();
                         });

// A TEST_F on a parameterised fixture has no parameter, so GetParam() can't be used here and the
// endpoint is named directly.
TEST_F(SessionEnd, signedOutTheStatusSyncOnlyBringsTheFirstWindowToTheFront) {
  launch(true);
  if (HasFatalFailure()) return;
  const auto content = window->contentViewController();
  // Hidden first, so that being visible at the end can only come from the handling of the 401.
  window->hide();
  answer401(WebService::syncURL);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->contentViewController(), content);
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(PreferenceKey::userEmail),
            "ada@example.org");
  platform::Keychain::forgetCached();
  // The PIN, the token and the email all survive, in contrast to the same answer while signed in.
  EXPECT_EQ(platform::Keychain::read(KeychainItem::pin), "123456");
  EXPECT_TRUE(platform::Keychain::read(KeychainItem::loginToken));
}

TEST_F(SessionEnd, signedOutAnotherCallResetsButLeavesTheSheetInPlace) {
  launch(true);
  if (HasFatalFailure()) return;
  launchScreenBefore = window->contentViewController();
  // Taken before the call, to show that afterwards the very same sheet is attached and not a new
  // one like it.
  platform::Window* signInSheet = window->attachedSheet();
  answer401(WebService::blockWebsite);
  EXPECT_EQ(completions, 0);
  expectEverythingRemoved();
  EXPECT_EQ(window->attachedSheet(), signInSheet);
  // The new launch screen's routing finds the sign-in sheet shown and adds none.
  QTest::qWait(2000);
  // Waiting 2 seconds goes past the 1.5 seconds after which the new launch screen routes, so a
  // second sheet would be in the list by now.
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{signInSheet});
}

}  // namespace
