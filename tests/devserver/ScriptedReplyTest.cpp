#include "ServerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using nlohmann::json;
using Reply = DevServer::Reply;

namespace {

class ScriptedReplyTest : public ServerFixture {
protected:
  DevServer::Config config() const override {
    DevServer::Config config = ServerFixture::config();
    // The control calls below send this same key in the X-Control-Key header.
    config.controlKey = kControlKey;
    return config;
  }

  static constexpr const char* kControlKey = "control-key-for-tests";
  const HttpClient::Headers withKey = {{"X-Control-Key", kControlKey}};
};

TEST_F(ScriptedReplyTest, AScriptedReplyReachesTheClientAsScripted) {
  // The length is given because the first byte is zero; without it the array would be built as an
  // empty string. The bytes are neither valid UTF-8 nor JSON.
  const QByteArray bytes("\x00\x01\xfe\xff{", 5);
  const json envelope = {{"status", true}, {"code", 200}, {"msg", "ok"}, {"version", "v3"}};
  struct Case {
    const char* name;
    Reply reply;
    int status;
    QByteArray body;
    QByteArray contentType;   // empty: no Content-Type header at all
  };
  // In the gzip case the expected body is the plain JSON, since Qt's client unpacks it before
  // handing it over. The raw case names no type and so expects application/octet-stream.
  const Case cases[] = {
      {"JSON with status 500", Reply::json(500, envelope), 500,
       QByteArray::fromStdString(envelope.dump()), "application/json"},
      {"raw bytes", Reply::raw(200, bytes), 200, bytes, "application/octet-stream"},
      {"no body", Reply::noBody(200), 200, {}, {}},
      {"no content", Reply::noBody(204), 204, {}, {}},
      {"not JSON", Reply::notJson(502), 502, Reply::notJson().body, "text/html; charset=utf-8"},
      {"gzip-encoded", Reply::json(200, envelope).gzipped(), 200,
       QByteArray::fromStdString(envelope.dump()), "application/json"},
      {"401 with JSON", Reply::json(401, envelope), 401,
       QByteArray::fromStdString(envelope.dump()), "application/json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One reply is queued and one request uses it up, so no case leaks into the next.
    server->queueReply("sync-url", c.reply);
    const auto result = call("sync-url", {{"platform_unique_id", "UUID-1"}});
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.header("Content-Type"), c.contentType);
  }
  // With the queue used up the service answers again.
  EXPECT_EQ(call("sync-url", {{"platform_unique_id", "UUID-1"}}).json()["msg"],
            "Synced successfully.");
}

TEST_F(ScriptedReplyTest, GzipIsOnTheWireAndTheMainThreadMayBlock) {
  // This exchange blocks the test's thread in plain socket calls, with no event loop running:
  // the server answers from its own thread.
  server->queueReply("/livechat/", Reply::raw(200, QByteArray(2000, 'a'), "text/plain").gzipped());
  const RawExchange exchange = rawExchange(
      server->port(), "GET /livechat/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const qsizetype headEnd = exchange.received.indexOf("\r\n\r\n");
  // The index is -1 when no blank line arrived, and the split into head and body below would then
  // be meaningless.
  ASSERT_GT(headEnd, 0) << exchange.received.toStdString();
  const QByteArray head = exchange.received.left(headEnd);
  // The 4 skips the CR LF CR LF that ends the head.
  const QByteArray body = exchange.received.mid(headEnd + 4);
  EXPECT_TRUE(head.contains("Content-Encoding: gzip"));
  // The raw socket shows the packed bytes, which the client in the test above would already have
  // unpacked.
  EXPECT_TRUE(body.startsWith("\x1f\x8b")) << "gzip magic";
  EXPECT_LT(body.size(), 2000);
  // Content-Length must count the compressed bytes; giving 2000 would leave a client waiting for
  // data that never comes.
  EXPECT_TRUE(head.contains("Content-Length: " + QByteArray::number(body.size())));
}

TEST_F(ScriptedReplyTest, AResetClosesTheConnectionWithoutAReply) {
  server->queueReply("login", Reply::connectionReset());
  // The raw socket sends its request once, so a single queued reset is enough here.
  const RawExchange raw = rawExchange(
      server->port(), "POST /api/v3/login HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
  EXPECT_TRUE(raw.resetByPeer);
  EXPECT_TRUE(raw.received.isEmpty()) << raw.received.toStdString();

  // Qt's client may resend a request whose connection dropped, so keep resetting.
  server->setStickyReply("login", Reply::connectionReset());
  const auto result = call("login", {{"email", "a@example.com"}});
  // Status 0 means that no HTTP status line was received.
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.error, QNetworkReply::NoError);
  EXPECT_TRUE(result.body.isEmpty());
}

TEST_F(ScriptedReplyTest, ADelayedReplyOutlastsTheClientTimeOutWithoutStallingTheServer) {
  // The times are chosen to stay apart: the client gives up after 300 ms, the quick call must end
  // by 1000, the slow one by 2500, and the scripted reply is due only after 3000.
  server->queueReply("checkPin", Reply::json(200, {{"late", true}}).delayed(3000));
  HttpClient::Options options;
  options.token = kDefaultToken;
  options.transferTimeoutMs = 300;
  QElapsedTimer clock;
  clock.start();
  QNetworkReply* slow = http.startPost(api("checkPin"), {}, options);
  // startPost returns at once and Qt sends the request only while events are processed, hence the
  // short slices. The wait ends when the server has logged the request, or after 2 seconds if it
  // never arrives.
  while (server->requestsTo("checkPin").empty() && clock.elapsed() < 2000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(server->requestsTo("checkPin").size(), 1u);
  // A second request, on another connection, is answered while the first one waits.
  HttpClient other;
  const auto quick = other.post(api("sync-url"), {{"platform_unique_id", "U"}}, kDefaultToken);
  EXPECT_EQ(quick.status, 200);
  // Finishing well before the 3000 ms delay shows that the waiting reply does not hold up other
  // connections.
  EXPECT_LT(clock.elapsed(), 1000);

  const auto late = HttpClient::finish(slow);
  // Qt reports an expired transfer timeout as a cancelled operation.
  EXPECT_EQ(late.error, QNetworkReply::OperationCanceledError);
  EXPECT_LT(clock.elapsed(), 2500);

  // The aborted request used up the first script, so a new one is queued. This delay is short
  // enough for the reply to arrive whole.
  server->queueReply("checkPin", Reply::json(200, {{"late", true}}).delayed(200));
  EXPECT_EQ(call("checkPin").json()["late"], true);
}

// The replies no sound service sends, as they go on the wire.
TEST_F(ScriptedReplyTest, HostileRepliesGoOnTheWireAsScripted) {
  const QByteArray envelope = R"({"status":true,"code":200,"msg":"ok","version":"3","data":null})";
  Reply unknownLength = Reply::paddedTo(100000);
  unknownLength.unknownLength = true;
  struct Case {
    const char* name;
    Reply reply;
    QByteArray headHas;   // a header line the head carries
    QByteArray body;      // the body received, or empty when only its size is checked
    qsizetype bodySize;
    bool closed;          // the server closed the connection after it
    int minMs;            // the exchange takes at least this long
    bool reset = false;   // the server reset the connection after it
  };
  const Case cases[] = {
      {"nested", Reply::deeplyNested(3), "Content-Length: 81",
       R"({"status":true,"code":200,"msg":"ok","version":"3","data":{"d":{"d":{"d":null}}}})", 81,
       false, 0},
      {"padded", Reply::paddedTo(100000), "Content-Length: 100000", {}, 100000, false, 0},
      {"unknownLength", unknownLength, "Connection: close", {}, 100000, true, 0},
      {"trailing", Reply::followedBy(QByteArray("\0garbage", 8)), "Content-Length: 71",
       envelope + QByteArray("\0garbage", 8), 71, false, 0},
      {"redirect", Reply::redirect(307, "http://localhost:1/elsewhere"),
       "Location: http://localhost:1/elsewhere", "{}", 2, false, 0},
      {"drip", Reply::dripping(20), "Content-Length: 63", envelope, 63, false, 63 * 20 * 8 / 10},
      {"stall", Reply::stalled(), "Content-Length: 63", envelope.left(31), 31, false, 1000},
      {"cutShort", Reply::cutShort(envelope, 1000), "Content-Length: 1000", envelope, 63, true, 0},
      {"cutShortThenReset", Reply::cutShort(envelope, 1000).thenReset(), "Content-Length: 1000",
       envelope, 63, false, 0, true},
      {"chunkedWithoutEnd", Reply::chunkedWithoutEnd(envelope), "Transfer-Encoding: chunked",
       "1f\r\n" + envelope.left(31) + "\r\n20\r\n" + envelope.mid(31) + "\r\n", 75, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server->queueReply("sync-url", c.reply);
    QElapsedTimer clock;
    clock.start();
    const RawExchange raw =
        rawExchange(server->port(),
                    "POST /api/v3/sync-url HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", 1000);
    const qsizetype headEnd = raw.received.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    const QByteArray head = raw.received.left(headEnd);
    const QByteArray body = raw.received.mid(headEnd + 4);
    EXPECT_TRUE(head.contains(c.headHas)) << head.toStdString();
    EXPECT_EQ(head.contains("Content-Length"), !c.reply.unknownLength && !c.reply.chunked);
    EXPECT_EQ(body.size(), c.bodySize);
    if (!c.body.isEmpty()) {
      EXPECT_EQ(body, c.body);
    }
    EXPECT_EQ(raw.closedByPeer, c.closed);
    EXPECT_EQ(raw.resetByPeer, c.reset);
    EXPECT_GE(clock.elapsed(), c.minMs);
  }
  EXPECT_TRUE(Reply::paddedTo(100000).body.endsWith("aaa\"}"));
  EXPECT_EQ(Reply::deeplyNested(30000).body.count("{\"d\":"), 30000);
}

// Redirect chains and bodies that end early, scripted through the control endpoint.
TEST_F(ScriptedReplyTest, TransportFaultsAreScriptedThroughTheControlEndpoint) {
  const QUrl replies = server->baseUrl().resolved(QUrl("__control/replies"));
  const auto script = [&](const json& body) {
    return http.postRaw(replies, QByteArray::fromStdString(body.dump()), "application/json",
                        withKey);
  };
  const auto post = [&](const std::string& path) {
    return rawExchange(server->port(), "POST " + QByteArray::fromStdString(path) +
                                           " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                           "Content-Length: 0\r\n\r\n",
                       1000);
  };

  const auto chain = script({{"endpoint", "login"},
                             {"redirect_chain", 2},
                             {"redirect_status", 307},
                             {"json", {{"end", true}}}});
  ASSERT_EQ(chain.status, 200) << chain.body.toStdString();
  EXPECT_EQ(chain.json()["chain"],
            json::array({"/api/v3/login", "/api/v3/login/hop-1", "/api/v3/login/hop-2"}));
  for (const char* hop : {"/api/v3/login", "/api/v3/login/hop-1"}) {
    const QByteArray head = post(hop).received;
    EXPECT_TRUE(head.startsWith("HTTP/1.1 307 ")) << head.toStdString();
    const QByteArray next = QByteArray(hop) == "/api/v3/login" ? "hop-1" : "hop-2";
    EXPECT_TRUE(head.contains("\r\nLocation: /api/v3/login/" + next + "\r\n")) << hop;
  }
  EXPECT_TRUE(post("/api/v3/login/hop-2").received.endsWith("\r\n\r\n{\"end\":true}"));
  EXPECT_EQ(script({{"endpoint", "login"}, {"redirect_chain", 0}}).status, 400);

  ASSERT_EQ(script({{"endpoint", "login"},
                    {"body", "{}"},
                    {"content_length", 1000},
                    {"reset_after_body", true}})
                .status,
            200);
  const RawExchange cut = post("/api/v3/login");
  EXPECT_TRUE(cut.received.contains("\r\nContent-Length: 1000\r\n"));
  EXPECT_TRUE(cut.received.endsWith("\r\n\r\n{}"));
  EXPECT_TRUE(cut.resetByPeer);

  ASSERT_EQ(script({{"endpoint", "login"},
                    {"body", "{}"},
                    {"chunked", true},
                    {"without_last_chunk", true}})
                .status,
            200);
  const RawExchange chunked = post("/api/v3/login");
  EXPECT_TRUE(chunked.received.endsWith("\r\n\r\n1\r\n{\r\n1\r\n}\r\n"))
      << chunked.received.toStdString();
  EXPECT_TRUE(chunked.closedByPeer);
}

TEST_F(ScriptedReplyTest, QueuedRepliesComeInOrderBeforeTheStickyOne) {
  // The three spellings, a bare name, a name with a query and a full path, must all reach the same
  // endpoint.
  server->queueReply("logout", Reply::json(200, {{"n", 1}}));
  server->queueReply("logout?ignored=1", Reply::json(200, {{"n", 2}}));
  server->setStickyReply("/api/v3/logout", Reply::json(503, {{"n", 0}}));
  // The fallback of -1 is none of the scripted numbers, so a reply from the service itself cannot
  // pass for a script.
  const auto n = [&] { return call("logout").json().value("n", -1); };
  // The queue gives 1 and then 2; after that the sticky 0 repeats.
  EXPECT_EQ(n(), 1);
  EXPECT_EQ(n(), 2);
  EXPECT_EQ(n(), 0);
  EXPECT_EQ(n(), 0);
  server->clearReplies();
  // With the sticky reply cleared too, the service answers, and it refuses a logout under the
  // default token, which is no session.
  EXPECT_EQ(call("logout").status, 401);
}

TEST_F(ScriptedReplyTest, ControlEndpointsScriptSeedAndReadBack) {
  // The trailing slash matters: resolving a relative path against an address without it would
  // replace the last segment.
  const QUrl control = server->baseUrl().resolved(QUrl("__control/"));
  const auto post = [&](const char* path, const json& body) {
    return http.postRaw(control.resolved(QUrl(path)), QByteArray::fromStdString(body.dump()),
                        "application/json", withKey);
  };

  // Giving the account a token of its own lets the test act as Eve without logging in. The pin,
  // site and device calls name her by address, so the account has to come first.
  const auto seeded = post("accounts", {{"email", "eve@example.com"}, {"password", "pw-123456"},
                                        {"token", "eve-token"}});
  ASSERT_EQ(seeded.status, 200) << seeded.body.toStdString();
  EXPECT_EQ(seeded.json()["token"], "eve-token");
  EXPECT_EQ(post("pin", {{"email", "eve@example.com"}, {"pin", "135790"}, {"time", 24}}).status,
            200);
  EXPECT_EQ(post("blocked-websites", {{"email", "eve@example.com"}, {"domain", "a.example"}})
                .status,
            200);
  EXPECT_EQ(post("devices", {{"email", "eve@example.com"}, {"platform_unique_id", "UUID-E"}})
                .status,
            200);
  // These two calls go through the ordinary service, which shows that it sees the seeded state.
  // The sync call finds Eve's PIN hours through the device seeded above.
  EXPECT_EQ(call("checkPin", {{"pin", "135790"}}, "eve-token").json()["status"], true);
  EXPECT_EQ(call("sync-url", {{"platform_unique_id", "UUID-E"}})
                .json()["data"]["pin_protection"]["time"],
            24);

  struct Case {
    json script;
    int status;
    QByteArray body;
    QNetworkReply::NetworkError error;
  };
  // A script without a status gets 200. Base64 lets a JSON script carry bytes that JSON text
  // cannot. Qt turns statuses 500 and 401 into errors of its own while still delivering the body.
  const Case cases[] = {
      {{{"endpoint", "login"}, {"status", 500}, {"json", {{"x", 1}}}}, 500, R"({"x":1})",
       QNetworkReply::InternalServerError},
      {{{"endpoint", "login"}, {"body_base64", "AAEC"}}, 200, QByteArray("\x00\x01\x02", 3),
       QNetworkReply::NoError},
      {{{"endpoint", "login"}, {"not_json", true}}, 200, Reply::notJson().body,
       QNetworkReply::NoError},
      {{{"endpoint", "login"}, {"no_body", true}, {"status", 401}}, 401, {},
       QNetworkReply::AuthenticationRequiredError},
      {{{"endpoint", "login"}, {"gzip", true}, {"body", "{}"}, {"delay_ms", 100}}, 200, "{}",
       QNetworkReply::NoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script.dump());
    // Were the script refused, the login below would reach the service and its result would
    // mislead, so the test stops here.
    ASSERT_EQ(post("replies", c.script).status, 200);
    const auto result = call("login");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.error, c.error);
  }
  // It is sticky because Qt's client may resend a request after a dropped connection.
  ASSERT_EQ(post("replies", {{"endpoint", "login"}, {"reset", true}, {"sticky", true}}).status,
            200);
  EXPECT_EQ(call("login").status, 0);
  ASSERT_EQ(post("replies/clear", json::object()).status, 200);
  // A login without any fields still gets HTTP 200 from the service, so this shows that the reset
  // is gone.
  EXPECT_EQ(call("login").status, 200);

  // The endpoint filter leaves the single checkPin call made above. Form fields come back as name
  // and value pairs in arrays, which keeps their order.
  const auto log = http.get(control.resolved(QUrl("requests?endpoint=checkPin")), withKey)
                       .json();
  ASSERT_EQ(log["requests"].size(), 1u) << log.dump();
  EXPECT_EQ(log["requests"][0]["form"][0], json::array({"pin", "135790"}));
  ASSERT_EQ(post("requests/clear", json::object()).status, 200);
  EXPECT_TRUE(
      http.get(control.resolved(QUrl("requests")), withKey).json()["requests"].empty());

  EXPECT_EQ(post("replies", {{"status", 200}}).status, 400);
  // A status given as text is refused, not converted to a number.
  EXPECT_EQ(post("replies", {{"endpoint", "login"}, {"status", "500"}}).status, 400);
  EXPECT_EQ(post("no-such-thing", json::object()).status, 404);
}

}  // namespace
