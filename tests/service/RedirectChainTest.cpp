/*
 * Sends the status sync through the real request core to a local server that answers with a chain
 * of redirects, and checks each request that arrived. Every case queues its chain, captures
 * standard output, waits for a callback and then compares the server's record of requests with the
 * expected hops. The stored "isPinSeted" preference shows whether the final reply was handled.
 */
#include "ServiceHarness.h"
#include "common/PreferenceKeys.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

using Reply = DevServer::Reply;

// `hops` counts redirects, not addresses: a chain of 2 hops has 3 addresses.
struct ChainCase {
  const char* name;
  int hops;
  int status;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class RedirectChains : public ::testing::TestWithParam<ChainCase> {};

// The status sync through the real client, redirected along a chain of addresses of the same
// origin: every address is asked once, in its method, and nothing is sent once the outcome is
// known. A chain of up to ten redirects ends in the reply at its end; a longer one is refused.
TEST_P(RedirectChains, eachAddressIsAskedOnceAndALongChainIsRefused) {
  const ChainCase& c = GetParam();
  // Being signed in makes the harness create `session`, whose token is compared below.
  // "isPinSeted" starts as false, so that a handled reply is visible as a change to true.
  ServiceHarness service({{PreferenceKey::isLogin, true}, {PreferenceKey::isPinSeted, false}});
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  const std::vector<QByteArray> chain = service.server->queueRedirectChain(
      "sync-url", c.hops, c.status, Reply::raw(200, syncWithPin, "application/json"));
  ASSERT_EQ(chain.size(), size_t(c.hops) + 1);
  const bool followed = c.hops <= 10;

  Callbacks callbacks;
  ::testing::internal::CaptureStdout();
  sendStatusSync(callbacks);
  const bool ended = waitUntil([&] { return callbacks.calls() > 0; }, 10000);
  const size_t requestsAtTheOutcome = service.server->requests().size();
  QTest::qWait(300);
  // Capturing ends before the first assertion that can leave the test, because GoogleTest allows
  // only one capture of standard output at a time.
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended) << out.substr(0, 3000);
  EXPECT_EQ(service.server->requests().size(), requestsAtTheOutcome)
      << "nothing is sent after the outcome";

  // 307 and 308 repeat the POST with its form. After 301, 302 and 303 the next request is a GET
  // without body or content type.
  const bool keepsTheMethod = c.status == 307 || c.status == 308;
  const auto first = service.server->requestsTo(QString::fromLatin1(chain.front()));
  ASSERT_EQ(first.size(), 1u);
  const QByteArray form = first.front().body;
  EXPECT_EQ(form, "platform_unique_id=UUID-1");
  // On refusal the first address and ten redirects have been asked, 11 in all. With 11 hops the
  // chain has 12 addresses, so only the last one stays unasked.
  const size_t asked = followed ? chain.size() : 11;
  for (size_t hop = 0; hop < chain.size(); ++hop) {
    SCOPED_TRACE(chain[hop].toStdString());
    const auto reached = service.server->requestsTo(QString::fromLatin1(chain[hop]));
    ASSERT_EQ(reached.size(), hop < asked ? 1u : 0u);
    // The first address was checked above, and an address that wasn't asked has no request to look
    // at.
    if (reached.empty() || hop == 0) continue;
    const DevServer::Request& request = reached.front();
    EXPECT_EQ(request.method, keepsTheMethod ? "POST" : "GET");
    EXPECT_EQ(request.body, keepsTheMethod ? form : QByteArray());
    EXPECT_EQ(request.header("Content-Type").isEmpty(), !keepsTheMethod);
    EXPECT_EQ(request.header("Authorization"), "Bearer " + service.session->token);
  }

  auto& defaults = platform::UserDefaults::standard();
  if (followed) {
    EXPECT_EQ(callbacks.successes, 1);
    EXPECT_EQ(callbacks.failures, 0);
    EXPECT_EQ(defaults.object(PreferenceKey::isPinSeted), QVariant(true));
    EXPECT_EQ(out.find("Request refused - "), std::string::npos);
    return;
  }
  EXPECT_EQ(callbacks.successes, 0);
  ASSERT_EQ(callbacks.failures, 1);
  EXPECT_EQ(callbacks.error->kind, ServiceError::Kind::redirected);
  EXPECT_EQ(callbacks.error->description.toStdString(),
            "the reply redirects more than 10 times in a row; the request was stopped");
  EXPECT_NE(out.find("Request refused - " + callbacks.error->description.toStdString()),
            std::string::npos);
  EXPECT_EQ(defaults.object(PreferenceKey::isPinSeted), QVariant(false));
}

// Ten and eleven hops lie on either side of the limit; eleven is tried with a status that changes
// the method and with one that keeps it.
INSTANTIATE_TEST_SUITE_P(
    Chains, RedirectChains,
    ::testing::Values(ChainCase{"oneTemporary", 1, 307}, ChainCase{"twoTemporary", 2, 307},
                      ChainCase{"twoPermanent", 2, 308}, ChainCase{"twoMovedPermanently", 2, 301},
                      ChainCase{"twoFound", 2, 302}, ChainCase{"twoSeeOther", 2, 303},
                      ChainCase{"tenFound", 10, 302}, ChainCase{"elevenFound", 11, 302},
                      ChainCase{"elevenTemporary", 11, 307}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
