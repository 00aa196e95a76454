// The sign-up sheet's Google and Facebook sign-in, from the provider's answer on: the service's
// log-in reply is judged as the sign-in screen judges it, and a success starts the session.

#include "SignupFixture.h"

namespace {

using namespace account_testing;

// For signedIn no reply is queued, so the local server answers the log-in itself.
enum class Outcome { signedIn, refused, undecodable };

struct SocialCase {
  const char* name;
  Provider provider;
  Outcome outcome;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of raw bytes.
void PrintTo(const SocialCase& c, std::ostream* os) { *os << c.name; }

class SignupSocial : public SignupScreen, public ::testing::WithParamInterface<SocialCase> {};

TEST_P(SignupSocial, judgesTheLogInReply) {
  const SocialCase& c = GetParam();
  // A refusal is a well-formed envelope under HTTP 200 whose status is false, so it decodes and is
  // turned down by its content. It must be queued before the provider answers, because that answer
  // sends the log-in request.
  if (c.outcome == Outcome::refused)
    harness.server->queueReply("login", DevServer::Reply::json(200, {{"status", false},
                                                                     {"code", 400},
                                                                     {"msg", "Account blocked."},
                                                                     {"version", "v3"}}));
  if (c.outcome == Outcome::undecodable) harness.server->queueReply("login", undecodable());
  providerAnswers(*screen, c.provider);
  ASSERT_TRUE(waitUntil([this] { return requestsTo("login") == 1; }));
  const auto login = harness.server->requestsTo("login").front();
  // The request tells the service which provider was used: "2" for Google, "1" for Facebook.
  EXPECT_EQ(login.field("social_media"), c.provider == Provider::google ? "2" : "1");

  if (c.outcome == Outcome::signedIn) {
    ASSERT_TRUE(waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }));
    EXPECT_FALSE(signupSheet);
    EXPECT_TRUE(window->sheets().isEmpty());
    EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
    // The fixture starts with this preference true, so false here shows that the sign-in cleared
    // it.
    EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLoggedOut));
    const auto token = platform::Keychain::read(KeychainItem::loginToken);
    ASSERT_TRUE(token);
    // The token read back from the keychain must belong to a session the server knows, not merely
    // exist.
    EXPECT_TRUE(harness.server->isSessionLive(token->toUtf8()));
    EXPECT_TRUE(platform::Alert::history().isEmpty());
    return;
  }
  ASSERT_TRUE(waitUntil([] { return !platform::Alert::history().isEmpty(); }));
  // A refusal carries the server's own message under "Ooops", while an undecodable reply has a
  // fixed alert here, unlike on the reset-password sheet, where it is only logged.
  EXPECT_EQ(alertTexts(), QStringList{c.outcome == Outcome::refused
                                          ? "Ooops / Account blocked."
                                          : "Response Error / Couldn't decode response"});
  EXPECT_TRUE(screen->loader->isHidden());
  // After a failure the same sheet is still attached with its loader hidden, and the launch screen
  // stays behind it.
  EXPECT_EQ(window->attachedSheet(), signupSheet->window());
  EXPECT_FALSE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_EQ(mainContentClass(window), "ViewController");
}

// Two providers times three outcomes give six cases. Each name becomes the test's suffix, so it
// has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Providers, SignupSocial,
    ::testing::Values(SocialCase{"googleSignedIn", Provider::google, Outcome::signedIn},
                      SocialCase{"googleRefused", Provider::google, Outcome::refused},
                      SocialCase{"googleUndecodable", Provider::google, Outcome::undecodable},
                      SocialCase{"facebookSignedIn", Provider::facebook, Outcome::signedIn},
                      SocialCase{"facebookRefused", Provider::facebook, Outcome::refused},
                      SocialCase{"facebookUndecodable", Provider::facebook, Outcome::undecodable}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
