/*
 * Checks how the service client ends requests whose replies are malformed, oversized, slow, cut
 * short or redirected, and how other requests fare meanwhile. Each test starts a local server
 * through ServiceHarness, queues replies by endpoint name, sends requests through the app's shared
 * objects, then compares callbacks, printed output, preferences and the requests the server saw. A
 * reply must be queued before the request that is to receive it. The table-driven test covers
 * single bad replies; the later ones cover overlapping requests, a reply near the size cap and
 * connection reuse.
 */
#include "ServiceHarness.h"
#include "common/JsonText.h"
#include "common/PreferenceKeys.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

using Reply = DevServer::Reply;
using namespace std::chrono_literals;

// The dripping row expects the text "within 1.5 seconds", so changing this value means changing
// that row too. It must also stay well below the 5000 ms bound on the elapsed time.
constexpr auto deadline = 1500ms;

// What each kind of reply that no sound service sends must end in.
struct HostileCase {
  // Doubles as the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores. The test body also compares it with "sameOriginRedirectIsFollowed" to run that
  // row's extra checks.
  const char* name;
  // A function rather than a ready reply, because the redirect rows need the address of a server
  // that is started inside the test.
  std::function<Reply(const DevServer& self, const DevServer& elsewhere)> reply;
  ServiceError::Kind kind;
  const char* error;   // part of the "Error : " line
  // Checked both ways: where this is false, the line must be absent.
  bool refused;        // a "Request refused - " line comes first
};

// Texts with numbers follow from the replies: 5 * 1024 * 1024 is 5242880, left(60) gives "after
// 60", and "117" is the length of syncWithPin, so editing that constant breaks two rows. The NUL
// rows pass explicit lengths, 4 for "123" plus NUL and 8 for NUL plus "garbage", because a
// QByteArray made from a bare C string would stop at the NUL.
const HostileCase hostileCases[] = {
    {"deepNesting", [](auto&, auto&) { return Reply::deeplyNested(30000); },
     ServiceError::Kind::notJSON, "nests deeper than 256 levels", false},
    {"dripOneBytePerSecond", [](auto&, auto&) { return Reply::dripping(1000); },
     ServiceError::Kind::timedOut, "timed out: no whole reply within 1.5 seconds", false},
    {"stallAfterHalfTheBody", [](auto&, auto&) { return Reply::stalled(); },
     ServiceError::Kind::timedOut, "timed out", false},
    {"oversizeAnnounced", [](auto&, auto&) { return Reply::paddedTo(5 * 1024 * 1024); },
     ServiceError::Kind::tooLarge, "larger than 4.0 MiB (5242880 bytes)", false},
    {"oversizeWithoutLength",
     [](auto&, auto&) {
       // With no announced length the client learns of the excess only while reading, so the
       // expected text says "over" instead of giving the exact size as the row above does.
       Reply reply = Reply::paddedTo(6 * 1024 * 1024);
       reply.unknownLength = true;
       return reply;
     },
     ServiceError::Kind::tooLarge, "larger than 4.0 MiB (over ", false},
    {"gzipInflatingPastTheCap",
     [](auto&, auto&) { return Reply::paddedTo(9 * 1024 * 1024).gzipped(); },
     ServiceError::Kind::tooLarge, "gzip content inflates past 4.0 MiB", false},
    {"movedToAnotherOrigin",
     [](auto&, const DevServer& elsewhere) {
       return Reply::redirect(301, elsewhere.apiBaseUrl().toEncoded() + "sync-url");
     },
     ServiceError::Kind::redirected, "redirects to another origin", true},
    {"temporaryRedirectToAnotherOrigin",
     [](auto&, const DevServer& elsewhere) {
       // Status 307 asks for the same method and body again, so following it would hand over the
       // form, whereas many clients turn a POST into a GET on a 301. Hence a row for each.
       return Reply::redirect(307, elsewhere.apiBaseUrl().toEncoded() + "sync-url");
     },
     ServiceError::Kind::redirected, "redirects to another origin", true},
    {"sameOriginRedirectIsFollowed",
     [](const DevServer&, auto&) { return Reply::redirect(307, "/api/v3/moved"); },
     ServiceError::Kind::notJSON, "the reply is not JSON", false},
    {"nulAfterAScalar", [](auto&, auto&) { return Reply::raw(200, QByteArray("123\0", 4)); },
     ServiceError::Kind::notJSON, "holds a NUL byte", false},
    {"nulAndGarbageAfterTheEnvelope",
     [](auto&, auto&) { return Reply::followedBy(QByteArray("\0garbage", 8)); },
     ServiceError::Kind::notJSON, "holds a NUL byte", false},
    {"garbageAfterTheEnvelope", [](auto&, auto&) { return Reply::followedBy(" garbage"); },
     ServiceError::Kind::notJSON, "the reply is not JSON", false},
    {"wholeValueThenClosedShortOfItsLength",
     [](auto&, auto&) { return Reply::cutShort(syncWithPin, 1000); }, ServiceError::Kind::transport,
     "the reply was cut short: the connection was closed or reset after 117 of the 1000 bytes",
     false},
    {"wholeValueThenResetShortOfItsLength",
     [](auto&, auto&) { return Reply::cutShort(syncWithPin, 1000).thenReset(); },
     ServiceError::Kind::transport, "the reply was cut short", false},
    {"resetInMidValue",
     [](auto&, auto&) { return Reply::cutShort(syncWithPin.left(60), 1000).thenReset(); },
     ServiceError::Kind::transport, "closed or reset after 60 of the 1000 bytes", false},
    {"chunkedWithoutItsLastChunk",
     [](auto&, auto&) { return Reply::chunkedWithoutEnd(syncWithPin); },
     ServiceError::Kind::transport,
     "the reply was cut short: the connection was closed or reset after 117 bytes, before the end",
     false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it, failure messages would show the parameter as raw bytes.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileReplies : public ::testing::TestWithParam<HostileCase> {};

// The status sync through the real client and its real reply handling: each reply ends in its
// error line and the failure callback, the session token stays with the service, and no
// preference changes.
TEST_P(HostileReplies, endInTheFailureCallbackAndChangeNothing) {
  const HostileCase& c = GetParam();
  // isPinSeted starts as false because an accepted sync with a PIN record turns it true, as the
  // WideReplies test shows. isLoggedOut is left unset so that its mere presence afterwards reveals
  // a logout.
  ServiceHarness service({{PreferenceKey::isLogin, true},
                          {PreferenceKey::isPinSeted, false},
                          {PreferenceKey::userID, 42}});
  ASSERT_TRUE(service.started);
  DevServer elsewhere;
  ASSERT_TRUE(elsewhere.start());
  service.attachMonitor();
  HttpSession::shared().setDeadlineForTesting(deadline);
  service.server->queueReply("sync-url", c.reply(*service.server, elsewhere));
  // Queued for every row, but only the same-origin redirect asks for it. Its trailing garbage
  // produces the notJSON error that row expects, which shows the redirect was followed.
  service.server->queueReply("moved", Reply::followedBy(" garbage"));

  Callbacks callbacks;
  QElapsedTimer clock;
  clock.start();
  ::testing::internal::CaptureStdout();
  sendStatusSync(callbacks);
  const bool ended = waitUntil([&] { return callbacks.calls() > 0; }, 10000);
  const qint64 elapsed = clock.elapsed();
  // Keeps the event loop running a little longer, with output still captured, so that a second
  // callback would be counted by the checks below.
  QTest::qWait(20);
  // Taken before the assertion on purpose: a failed ASSERT returns at once, and a capture left
  // open would break the next test that starts one.
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended) << out.substr(0, 2000);

  EXPECT_EQ(service.server->requestsTo("sync-url").size(), 1u) << "sent once";
  // Fatal, unlike its neighbours, because the lines below dereference callbacks.error.
  ASSERT_EQ(callbacks.failures, 1);
  EXPECT_EQ(callbacks.successes, 0);
  EXPECT_EQ(callbacks.error->kind, c.kind);
  const std::string errorLine = "Error : " + callbacks.error->description.toStdString();
  EXPECT_NE(out.find(errorLine + "\n"), std::string::npos) << out.substr(0, 2000);
  EXPECT_NE(errorLine.find(c.error), std::string::npos) << errorLine;
  EXPECT_NE(out.find("error found in api calling : "), std::string::npos);
  EXPECT_EQ(out.find("Request refused - ") != std::string::npos, c.refused);
  EXPECT_EQ(out.find("Response Data - "), std::string::npos) << "nothing is taken as a reply";
  EXPECT_LT(out.size(), 20000u) << "no line carries the whole body";
  // The limit has to cover the whole reply. With one byte each 1000 ms, a timer of 1500 ms
  // restarted by every byte would never run out.
  EXPECT_LT(elapsed, 5000) << "within the deadline, however the bytes arrive";
  if (c.kind == ServiceError::Kind::timedOut) {
    EXPECT_GE(elapsed, deadline.count()) << "never before the deadline it names";
  }
  EXPECT_TRUE(elsewhere.requests().empty()) << "the token and the form stay with the service";
  if (std::string(c.name) == "sameOriginRedirectIsFollowed") {
    const auto moved = service.server->requestsTo("moved");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved.front().header("Authorization"), "Bearer " + service.session->token);
  }

  auto& defaults = platform::UserDefaults::standard();
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isLogin));
  EXPECT_FALSE(defaults.object(PreferenceKey::isLoggedOut).isValid());
  // Compares the stored object, so removing the key would fail as well as setting it to true.
  EXPECT_EQ(defaults.object(PreferenceKey::isPinSeted), QVariant(false));
  EXPECT_EQ(defaults.integerForKey(PreferenceKey::userID), 42);
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileReplies, ::testing::ValuesIn(hostileCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Replies that never end hold a connection each until their deadline; the PIN check sent
// after seven of them is answered at once all the same.
TEST(SlowReplies, doNotHoldUpTheOtherRequests) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  // Longer than the 2000 ms allowed to the PIN check, so a PIN check that had to wait for a drip
  // to time out would miss its bound.
  HttpSession::shared().setDeadlineForTesting(4000ms);
  constexpr int slow = 7;
  for (int i = 0; i < slow; ++i) service.server->queueReply("sync-url", Reply::dripping(1000));
  Callbacks drips;
  for (int i = 0; i < slow; ++i)
    ApiManager::shared().request(WebService::syncURL, {}, drips.failure(), drips.success());
  // All seven must have reached the server before the PIN check is sent, or it might simply
  // overtake them. A client limited to seven connections would pass here and fail the timing check
  // below.
  ASSERT_TRUE(waitUntil([&] { return service.server->requestsTo("sync-url").size() == slow; }));

  service.server->queueReply("checkPin", Reply::followedBy({}));
  Callbacks pinCheck;
  QElapsedTimer clock;
  clock.start();
  ApiManager::shared().request(WebService::checkPin, {{"pin", "123456"}}, pinCheck.failure(),
                               pinCheck.success());
  ASSERT_TRUE(waitUntil([&] { return pinCheck.calls() == 1; }));
  EXPECT_LT(clock.elapsed(), 2000);
  EXPECT_EQ(pinCheck.successes, 1);
  // No drip has ended yet, so the PIN check was answered while all seven were still open.
  EXPECT_EQ(drips.calls(), 0);

  ASSERT_TRUE(waitUntil([&] { return drips.calls() == slow; }, 8000));
  EXPECT_EQ(drips.failures, slow);
  EXPECT_EQ(drips.error->kind, ServiceError::Kind::timedOut);
}

// A status sync whose reply is as wide an object as the client accepts, and a PIN check whose
// answer comes while that reply is being handled: the wide reply is printed and decoded whole
// (its PIN record is its last member), and the PIN check goes through within moments, not once
// a line of hundreds of thousands of keys has been rendered.
TEST(WideReplies, aPinCheckGoesThroughWhileTheWidestReplyIsHandled) {
  ServiceHarness service({{PreferenceKey::isLogin, true}, {PreferenceKey::isPinSeted, false}});
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  ASSERT_TRUE(platform::Keychain::write(KeychainItem::loginToken, "session-token"));

  // The three closing braces end the PIN record, the data object and the envelope, in that order.
  const QByteArray last = R"("pin_protection":{"id":1,"user_id":7,"time":12,"pin":1}}})";
  QByteArray wide = R"({"status":true,"code":200,"msg":"ok","version":"3","data":{)";
  wide.reserve(HttpSession::maxBodyBytes);
  // An entry takes 6 bytes plus its digits, 12 for key 100000, so reserving 16 keeps the body
  // below the cap once the tail is added. The comma after the last key is valid because the PIN
  // record follows it.
  for (int key = 0; wide.size() + last.size() + 16 < HttpSession::maxBodyBytes; ++key)
    wide += "\"k" + QByteArray::number(key) + "\":1,";
  wide += last;
  // Guards the test's own input: a mistake in the built text would otherwise look like a client
  // failure.
  ASSERT_FALSE(jsontext::notJSONReason(wide));
  service.server->queueReply("sync-url", Reply::raw(200, wide, "application/json"));
  const nlohmann::json pinRecord = {{"id", 1}, {"user_id", 7}, {"time", 12}, {"pin", 1},
                                    {"is_block", 0}, {"created_at", "2026-01-02 10:00:00"},
                                    {"updated_at", "2026-01-02 10:00:00"}};
  service.server->queueReply("checkPin", Reply::json(200, {{"status", true},
                                                           {"code", 200},
                                                           {"msg", "Pin verified."},
                                                           {"version", "3"},
                                                           {"data", pinRecord}})
                                             .delayed(50));

  bool synced = false;
  // Empty means no answer yet, while false means answered but not accepted, so the wait below also
  // ends on a refusal.
  std::optional<bool> pinAccepted;
  QElapsedTimer clock;
  clock.start();
  ::testing::internal::CaptureStdout();
  CommonWS::shared().syncURL([&] { synced = true; });
  CommonWS::shared().checkPin(0, "123456", [&](auto reply, bool decoded) {
    EXPECT_TRUE(synced) << "the PIN check's answer came after the wide reply";
    pinAccepted = decoded && reply && reply->status;
  });
  // Seconds at most even with sanitizers, where the old rendering took minutes.
  const bool answered = waitUntil([&] { return pinAccepted.has_value(); }, 40000);
  const qint64 elapsed = clock.elapsed();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(answered);
  EXPECT_TRUE(*pinAccepted);
  EXPECT_LT(elapsed, 20000);
  // It began as false and the PIN record is the last member, so true shows that decoding reached
  // the end of the object.
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinSeted));
  EXPECT_NE(out.find("(cut; the reply has " + std::to_string(wide.size()) + " bytes)"),
            std::string::npos);
  EXPECT_LT(out.size(), 20000u);
}

// A request after a whole reply goes out on the connection that carried it; a request after
// one that was stopped at its deadline gets a new connection, never the stopped one.
TEST(Connections, aWholeReplyLeavesItsConnectionForTheNextRequestAndAStoppedOneDoesNot) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  HttpSession::shared().setDeadlineForTesting(deadline);
  // Waits for exactly one call, so each request needs a fresh Callbacks. The 5000 ms leave room
  // for the stalled request to end at its 1500 ms deadline.
  const auto sendAndWait = [&](Callbacks& callbacks) {
    ApiManager::shared().request(WebService::syncURL, {}, callbacks.failure(),
                                 callbacks.success());
    return waitUntil([&] { return callbacks.calls() == 1; }, 5000);
  };
  // The client's port, as the server sees it, identifies the connection: an equal port on
  // consecutive requests means the connection was reused.
  const auto lastPort = [&] { return service.server->requestsTo("sync-url").back().clientPort; };

  Callbacks first, second;
  ASSERT_TRUE(sendAndWait(first));
  const quint16 reused = lastPort();
  ASSERT_TRUE(sendAndWait(second));
  EXPECT_EQ(second.successes, 1);
  EXPECT_EQ(lastPort(), reused);

  service.server->queueReply("sync-url", Reply::stalled());
  Callbacks stopped, after;
  ASSERT_TRUE(sendAndWait(stopped));
  ASSERT_EQ(stopped.failures, 1);
  EXPECT_EQ(stopped.error->kind, ServiceError::Kind::timedOut);
  // Read before the next request is sent, since lastPort looks at the newest request only.
  const quint16 stalledPort = lastPort();
  ASSERT_TRUE(sendAndWait(after));
  EXPECT_EQ(after.successes, 1);
  EXPECT_NE(lastPort(), stalledPort);
}

}  // namespace
