/*
 * Sends requests through the HTTP client and over raw sockets, then compares them with what the
 * server recorded. The log belongs to the server object and grows in order of arrival until
 * clearRequests empties it. Since the fixture starts a new server for each test, the expected
 * counts begin at zero.
 */
#include "ServerFixture.h"

using nlohmann::json;

namespace {

class RequestLogTest : public ServerFixture {};

TEST_F(RequestLogTest, EveryRequestIsKeptInOrderWithHeadersAndBody) {
  HttpClient::Options options;
  options.token = "session-token";
  options.headers = {{"X-localization", "fr"}};
  // The values hold a space, an ampersand, a plus, an equals sign and a non-ASCII letter, which
  // would corrupt the form if encoding or decoding were wrong.
  http.post(api("getblockwebsitebyuser?page=1"),
            {{"user_id", "42"}, {"domain", "a b&c"}, {"note", "1+1=2 é"}}, options);
  call("sync-url", {{"platform_unique_id", "UUID-1"}});
  http.get(server->baseUrl().resolved(QUrl("livechat/")));
  // This is the fourth request sent, yet three are expected in the log.
  http.get(server->baseUrl().resolved(QUrl("__control/requests")));

  const auto log = server->requests();
  ASSERT_EQ(log.size(), 3u) << "control requests stay out of the log";

  const DevServer::Request& first = log[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.target, "/api/v3/getblockwebsitebyuser?page=1");
  EXPECT_EQ(first.path, "/api/v3/getblockwebsitebyuser");
  EXPECT_EQ(first.query, "page=1");
  // Header lookup ignores case: the names asked for here differ in case from those the client set.
  EXPECT_EQ(first.header("authorization"), "Bearer session-token");
  EXPECT_EQ(first.header("X-Localization"), "fr");
  EXPECT_EQ(first.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  // The body is kept as sent: a space is %20, a real plus is %2B, and é becomes its two UTF-8
  // bytes, C3 A9.
  EXPECT_EQ(first.body, "user_id=42&domain=a%20b%26c&note=1%2B1%3D2%20%C3%A9");
  // A list of pairs, unlike a map, also checks the order of the fields.
  const QList<QPair<QString, QString>> fields = {
      {"user_id", "42"}, {"domain", "a b&c"}, {"note", QString::fromUtf8("1+1=2 é")}};
  EXPECT_EQ(first.form, fields);
  EXPECT_EQ(first.field("domain"), QString("a b&c"));
  // An absent field gives an empty optional, which is distinct from a field with an empty value.
  EXPECT_FALSE(first.field("missing").has_value());

  EXPECT_EQ(log[1].path, "/api/v3/sync-url");
  EXPECT_EQ(log[1].header("Authorization"), "Bearer " + QByteArray(kDefaultToken));
  EXPECT_EQ(log[2].method, "GET");
  EXPECT_EQ(log[2].path, "/livechat/");
  EXPECT_TRUE(log[2].body.isEmpty());

  const auto syncs = server->requestsTo("sync-url");
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_EQ(syncs[0].field("platform_unique_id"), QString("UUID-1"));
  // An endpoint may be named with its query string as well as without one.
  EXPECT_EQ(server->requestsTo("getblockwebsitebyuser?page=1").size(), 1u);

  server->clearRequests();
  EXPECT_TRUE(server->requests().empty());
  call("logout");
  EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(RequestLogTest, ABodyThatIsNotAFormIsKeptRawAndNotDecoded) {
  // The bytes would parse as a form, so it is the text/plain type that must keep them from being
  // decoded.
  http.postRaw(api("login"), "email=a@example.com", "text/plain");
  const auto log = server->requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].body, "email=a@example.com");
  EXPECT_TRUE(log[0].form.isEmpty());
}

TEST_F(RequestLogTest, MalformedRequestsAreRefusedAndTheServerCarriesOn) {
  const RawExchange badLine = rawExchange(server->port(), "HELLO\r\n\r\n");
  EXPECT_TRUE(badLine.received.startsWith("HTTP/1.1 400 ")) << badLine.received.toStdString();
  // A chunked body is refused for lack of a Content-Length, even though its chunks are well
  // formed.
  const RawExchange chunked = rawExchange(
      server->port(),
      "POST /api/v3/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
  EXPECT_TRUE(chunked.received.startsWith("HTTP/1.1 411 ")) << chunked.received.toStdString();
  // The length does not fit in 32 bits. No body follows, so the refusal has to come from the
  // header alone.
  const RawExchange huge = rawExchange(server->port(),
                                       "POST /api/v3/login HTTP/1.1\r\nHost: x\r\n"
                                       "Content-Length: 99999999999\r\n\r\n");
  EXPECT_TRUE(huge.received.startsWith("HTTP/1.1 413 ")) << huge.received.toStdString();

  // Two requests on one connection, the second sent before the first was answered.
  const RawExchange pipelined = rawExchange(
      server->port(),
      "POST /api/v3/logout HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"
      "GET /livechat/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // Replies must keep the order of the requests: 401 for the logout without a token, then 200 for
  // the page.
  EXPECT_EQ(pipelined.received.count("HTTP/1.1 "), 2);
  EXPECT_LT(pipelined.received.indexOf("HTTP/1.1 401"), pipelined.received.indexOf("HTTP/1.1 200"));
  // Just the two pipelined requests are counted, so the three refused ones above left no entry.
  EXPECT_EQ(server->requests().size(), 2u);
}

}  // namespace
