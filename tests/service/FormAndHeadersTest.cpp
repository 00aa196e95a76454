#include "ServiceHarness.h"
#include "platform/Locale.h"
#include "platform/MainQueue.h"
#include "common/PreferenceKeys.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "service/FormEncoding.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace {

struct FormCase {
  const char* name;
  FormFields fields;
  const char* body;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class FormBody : public ::testing::TestWithParam<FormCase> {};

TEST_P(FormBody, sortsByNameAndEscapesAllButTheUnreservedCharacters) {
  EXPECT_EQ(formEncodedBody(GetParam().fields), QByteArray(GetParam().body));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormBody,
    ::testing::Values(
        FormCase{"byNameNotByInsertion",
                 {{"user_id", "42"}, {"domain", "example.org"}},
                 "domain=example.org&user_id=42"},
        FormCase{"blankAmpersand", {{"v", "a b&c"}}, "v=a%20b%26c"},
        FormCase{"plusAndEquals", {{"v", "1+1=2"}}, "v=1%2B1%3D2"},
        FormCase{"slashAndQuestionMarkStay", {{"v", "a/b?c"}}, "v=a/b?c"},
        FormCase{"unreservedStay", {{"v", "AZaz09-._~"}}, "v=AZaz09-._~"},
        FormCase{"utf8UpperCaseHex", {{"v", "é€"}}, "v=%C3%A9%E2%82%AC"},
        FormCase{
            "reservedAndControl", {{"v", "#%@:;,\n*'\"!"}}, "v=%23%25%40%3A%3B%2C%0A%2A%27%22%21"},
        FormCase{"namesEscapedToo", {{"a b", "x"}}, "a%20b=x"},
        FormCase{"emptyValue", {{"user_id", ""}}, "user_id="}, FormCase{"emptyForm", {}, ""},
        FormCase{"upperCaseSortsFirst", {{"b", "1"}, {"B", "2"}, {"a", "3"}}, "B=2&a=3&b=1"}),
    [](const auto& p) { return std::string(p.param.name); });

struct HeaderCase {
  const char* name;
  std::optional<QString> storedToken;  // nothing: no keychain item
  QVariant currentLanguage;            // invalid: not stored
  std::optional<QString> systemLanguage;
  const char* authorization;
  const char* language;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class HeaderFieldsOf : public ::testing::TestWithParam<HeaderCase> {};

// Against the Secret Service of the test session, under this test's own bundle identifier.
TEST_P(HeaderFieldsOf, carryTheTokenOrTheDefaultAndTheInterfaceLanguage) {
  const HeaderCase& c = GetParam();
  ServiceHarness service({}, reachableFlags, c.systemLanguage);
  if (c.storedToken) {
    ASSERT_TRUE(platform::Keychain::write(KeychainItem::loginToken, *c.storedToken));
  }
  if (c.currentLanguage.isValid())
    platform::UserDefaults::standard().setObject(PreferenceKey::currentLanguage, c.currentLanguage);
  platform::Keychain::forgetCached();

  const HeaderFields headers = ApiManager::shared().getHeaders();
  EXPECT_EQ(headers.keys(), QStringList({"Authorization", "X-localization"}));
  EXPECT_EQ(headers.value("Authorization"), c.authorization);
  EXPECT_EQ(headers.value("X-localization"), c.language);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderFieldsOf,
    ::testing::Values(
        HeaderCase{"sessionToken", "session-abc", "fr", "en", "Bearer session-abc", "fr"},
        HeaderCase{"noTokenSendsTheDefault",
                   std::nullopt,
                   {},
                   "de",
                   "Bearer default-token-for-tests",
                   "de"},
        HeaderCase{
            "emptyTokenSendsTheDefault", "", {}, "en", "Bearer default-token-for-tests", "en"},
        HeaderCase{"languageNotTextFollowsTheSystem", std::nullopt, 7, "de",
                   "Bearer default-token-for-tests", "de"},
        HeaderCase{"noLanguageAnywhere",
                   std::nullopt,
                   {},
                   std::nullopt,
                   "Bearer default-token-for-tests",
                   "empty language code"}),
    [](const auto& p) { return std::string(p.param.name); });

// What reaches the server: the request line, the header fields of the request and of the
// session, and the body.
TEST(WireFormat, aFormPostWithTheSessionHeaderFields) {
  ServiceHarness service({{PreferenceKey::currentLanguage, "fr"}});
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  service.server->queueReply("getblockwebsitebyuser", DevServer::Reply::json(200, {{"ok", true}}));
  Callbacks callbacks;
  ApiManager::shared().request(WebService::getBlockWebsiteByUser,
                               {{"user_id", "42"}, {"domain", "a b&c"}}, callbacks.failure(),
                               callbacks.success());
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }));

  const auto requests = service.server->requests();
  ASSERT_EQ(requests.size(), 1u);
  const DevServer::Request& request = requests.front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/api/v3/getblockwebsitebyuser?page=1");
  EXPECT_EQ(request.body, "domain=a%20b%26c&user_id=42");
  EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(request.header("Authorization"), "Bearer default-token-for-tests");
  EXPECT_EQ(request.header("X-localization"), "fr");
  EXPECT_EQ(request.header("Accept-Encoding"), "gzip;q=1.0, compress;q=0.5");
  EXPECT_EQ(request.header("Accept-Language"), "en;q=1.0");
  const QByteArray agent = request.header("User-Agent");
  EXPECT_TRUE(
      agent.startsWith("trevlin/1.0.0 (" + service.bundleIdentifier.toUtf8() + "; build:1; OS X "))
      << agent.toStdString();
  EXPECT_TRUE(agent.endsWith(") TrevlinHTTP/1.0.0")) << agent.toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("; OS X \\d+\\.\\d+\\.\\d+\\) "))
                  .match(QString::fromUtf8(agent))
                  .hasMatch())
      << agent.toStdString();
}

// The user's languages keep their region, as the system lists them, without the forms Qt
// derives from each.
TEST(WireFormat, acceptLanguageKeepsTheRegionOfEachPreferredLanguage) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  platform::Locale::setSystemLanguagesForTesting(
      {"fr-FR", "fr-Latn-FR", "fr", "en-US", "en-Latn-US", "en", "de", "pt-BR", "pt-Latn-BR",
       "pt", "es-ES", "it-IT", "nl-NL"});
  service.server->queueReply("logout", DevServer::Reply::followedBy({}));
  Callbacks callbacks;
  ApiManager::shared().request(WebService::logout, {}, callbacks.failure(), callbacks.success());
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }));
  ASSERT_EQ(service.server->requests().size(), 1u);
  EXPECT_EQ(service.server->requests().front().header("Accept-Language"),
            "fr-FR;q=1.0, en-US;q=0.9, de;q=0.8, pt-BR;q=0.7, es-ES;q=0.6, it-IT;q=0.5");
  EXPECT_EQ(platform::Locale::preferredLanguages(),
            QStringList({"fr", "en", "de", "pt", "es", "it", "nl"}));
}

TEST(WireFormat, aGzipEncodedReplyIsDecodedBeforeItIsHandled) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  service.server->queueReply("logout",
                             DevServer::Reply::json(200, {{"status", true},
                                                          {"code", 200},
                                                          {"msg", "bye"},
                                                          {"version", "3"},
                                                          {"data", nlohmann::json::array()}})
                                 .gzipped());
  Callbacks callbacks;
  ApiManager::shared().request(WebService::logout, {}, callbacks.failure(), callbacks.success());
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }));
  ASSERT_EQ(callbacks.successes, 1);
  EXPECT_TRUE(callbacks.body->startsWith("{\"code\":200")) << callbacks.body->toStdString();
}

// The session token never travels in the clear: plain http is for this machine only.
TEST(WireFormat, plainHttpToAnotherHostIsRefusedWithTheFailureCallback) {
  ServiceHarness service;
  service.attachMonitor();
  qputenv("TREVLIN_API_BASE_URL", "http://192.0.2.10/api/v3/");
  Configuration::reload();
  Callbacks callbacks;
  ::testing::internal::CaptureStdout();
  ApiManager::shared().request(WebService::syncURL, {{"platform_unique_id", "X"}},
                               callbacks.failure(), callbacks.success());
  EXPECT_EQ(callbacks.calls(), 0) << "the outcome arrives later, on the main queue";
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }));
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(callbacks.failures, 1);
  EXPECT_EQ(callbacks.error->kind, ServiceError::Kind::insecure);
  EXPECT_NE(out.find("Request refused - "), std::string::npos) << out;
  EXPECT_NE(out.find("Error : "), std::string::npos) << out;
  EXPECT_EQ(out.find("default-token-for-tests"), std::string::npos) << out;

  for (const char* allowed :
       {"http://localhost:1/api/v3/", "http://[::1]:1/api/v3/", "https://service.example/api/v3/",
        "http://127.0.0.1:1/", "http://127.255.0.9/", "http://0x7f.1/", "http://[::ffff:127.0.0.1]/"})
    EXPECT_FALSE(HttpSession::refusalFor(QUrl(QString::fromLatin1(allowed)).resolved(QUrl("x"))))
        << allowed;
  for (const char* refused :
       {"ftp://127.0.0.1/x", "http://127.0.0.1.example.org/x", "http://128.0.0.1/x",
        "http://[::2]/x", "http://[::ffff:10.0.0.1]/x", "http://[::127.0.0.1]/x", "http://0.0.0.0/x"})
    EXPECT_TRUE(HttpSession::refusalFor(QUrl(QString::fromLatin1(refused)))) << refused;
}

TEST(WireFormat, anAddressThatDoesNotParseGoesToTheFailureCallback) {
  ServiceHarness service;
  service.attachMonitor();
  qputenv("TREVLIN_API_BASE_URL", "http://exa mple/");
  Configuration::reload();
  Callbacks callbacks;
  ApiManager::shared().request(WebService::logout, {}, callbacks.failure(), callbacks.success());
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }));
  ASSERT_EQ(callbacks.failures, 1);
  EXPECT_EQ(callbacks.error->kind, ServiceError::Kind::badAddress);
}

// The diagnostic record of an exchange shows the address, the form and the header fields, with
// every secret masked.
TEST(DiagnosticRecord, writesTheExchangeWithoutSecrets) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  ASSERT_TRUE(platform::Keychain::write(KeychainItem::loginToken, "session-secret-123"));
  service.server->queueReply("updatePin",
                             DevServer::Reply::json(200, {{"token", "reply-secret-9"}}));
  Callbacks callbacks;
  ::testing::internal::CaptureStdout();
  ApiManager::shared().request(WebService::updatePin, {{"old_pin", "111111"}, {"pin", "222222"}},
                               callbacks.failure(), callbacks.success());
  ASSERT_TRUE(waitUntil([&] { return callbacks.calls() == 1; }));
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string base = service.server->apiBaseUrl().toString().toStdString();
  for (const std::string& line :
       {std::string(74, '=') + "\n", "API: " + base + "updatePin \n\n", std::string("Param: "),
        std::string("Header: "), std::string("Response Data - 26\n"),
        std::string(" updatePin JSON: ")})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\nin:\n" << out;
  for (const char* secret : {"111111", "222222", "session-secret-123", "reply-secret-9"})
    EXPECT_EQ(out.find(secret), std::string::npos) << secret;
}

// The session token comes from the store without a nested event loop: request returns before
// anything else queued on the main thread runs, and every request made while the token is read
// goes out with it, each answered once.
TEST(TokenRead, requestsMadeWhileTheTokenIsReadWaitForItWithoutHoldingTheMainThread) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  ASSERT_TRUE(platform::Keychain::write(KeychainItem::loginToken, "stored-session-token"));
  platform::Keychain::forgetCached();
  for (int i = 0; i < 3; ++i)
    service.server->queueReply("getblockwebsitebyuser", DevServer::Reply::json(200, {{"ok", true}}));
  bool queuedRan = false;
  platform::MainQueue::async([&] { queuedRan = true; });
  std::array<Callbacks, 3> callbacks;
  for (const QString& id : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
    Callbacks& c = callbacks.at(static_cast<size_t>(id.toInt() - 1));
    ApiManager::shared().request(WebService::getBlockWebsiteByUser, {{"user_id", id}},
                                 c.failure(), c.success());
  }
  EXPECT_FALSE(queuedRan);
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(callbacks.begin(), callbacks.end(),
                       [](const Callbacks& c) { return c.calls() == 1; });
  }));
  for (const Callbacks& c : callbacks) EXPECT_EQ(c.successes, 1);
  const auto requests = service.server->requests();
  ASSERT_EQ(requests.size(), 3u);
  std::set<QByteArray> bodies;
  for (const DevServer::Request& request : requests) {
    EXPECT_EQ(request.header("Authorization"), "Bearer stored-session-token");
    bodies.insert(request.body);
  }
  EXPECT_EQ(bodies, (std::set<QByteArray>{"user_id=1", "user_id=2", "user_id=3"}));
}

}  // namespace
