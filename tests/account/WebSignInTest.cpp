/*
 * Follows a sign-in from the button on the sheet, through the provider's web pages, to the log-in
 * request and the home screen. The provider addresses come from environment variables, which are
 * pointed at the local server before the screens are created. Other tests start a web session
 * directly and close its window, or press the legal links and count the windows.
 */
#include "AccountFixture.h"
#include "account/SignInViewController.h"
#include "common/Configuration.h"
#include "platform/Application.h"
#include "platform/WebAuthenticationSession.h"
#include "platform/WebView.h"

namespace {

using namespace account_testing;

// Google's and Facebook's pages shown in the real web view, played by the local server, which
// approves at once and sends the page back to the loopback redirect.
class WebSignIn : public AccountScreens {
 protected:
  void SetUp() override {
    // Drops the last character of the base because each path below brings its own leading slash.
    const QByteArray base = harness.server->baseUrl().toString().chopped(1).toUtf8();
    qputenv("TREVLIN_GOOGLE_AUTHORIZATION_URL", base + "/google/o/oauth2/v2/auth");
    qputenv("TREVLIN_GOOGLE_TOKEN_URL", base + "/google/token");
    qputenv("TREVLIN_GOOGLE_USER_INFO_URL", base + "/google/oauth2/v3/userinfo");
    qputenv("TREVLIN_FACEBOOK_DIALOG_BASE_URL", base + "/facebook/dialog");
    qputenv("TREVLIN_FACEBOOK_GRAPH_BASE_URL", base + "/facebook/graph");
    // Has to come after the variables are set and before the screens appear, or they could work
    // with the earlier addresses.
    Configuration::reload();
    AccountScreens::SetUp();
  }
  void expectSignedInWith(const char* socialMedia, const char* email) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line. The
    // limit is 30 seconds because real web pages load on the way.
    ASSERT_TRUE(
        waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }, 30000));
    const auto logins = harness.server->requestsTo("login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].field("social_media"), QString::fromLatin1(socialMedia));
    EXPECT_EQ(logins[0].field("email"), QString::fromLatin1(email));
    EXPECT_FALSE(logInSheet);
    EXPECT_TRUE(platform::Alert::history().isEmpty());
  }
};

TEST_F(WebSignIn, facebookThroughTheWebAuthenticationSession) {
  click(screenOf<SignInViewController>(logInSheet)->btnFacebook);
  expectSignedInWith("1", "facebook.user@example.com");
  EXPECT_EQ(harness.server->requestsTo("/facebook/graph/me").size(), 1u);
}

TEST_F(WebSignIn, googleThroughTheSignInPage) {
  click(screenOf<SignInViewController>(logInSheet)->btnGoogle);
  expectSignedInWith("2", "google.user@example.com");
}

TEST_F(WebSignIn, closingTheSessionsWindowCancelsItWithAnError) {
  std::optional<QString> error;
  bool completed = false;
  auto* session = new platform::WebAuthenticationSession(
      harness.server->baseUrl().resolved(QUrl("/facebook/dialog/nowhere")), "fb1",
      [&](std::optional<QUrl> url, std::optional<QString> e) {
        completed = true;
        EXPECT_FALSE(url);
        error = e;
      });
  // The test never deletes the session. The QPointer turns null when the object is destroyed, so
  // its end can be observed without touching freed memory.
  QPointer<platform::WebAuthenticationSession> alive(session);
  // Taken before start(), so that the session's window can be found as the one not in this list.
  const auto before = platform::Application::shared().windows();
  ASSERT_TRUE(session->start());
  EXPECT_FALSE(session->start()) << "a session starts once";
  platform::Window* sessionWindow = nullptr;
  for (platform::Window* w : platform::Application::shared().windows())
    if (!before.contains(w)) sessionWindow = w;
  ASSERT_NE(sessionWindow, nullptr);
  sessionWindow->close();
  // The completion has to run within close(), while the deletion may come later and is waited for.
  EXPECT_TRUE(completed);
  EXPECT_TRUE(error && !error->isEmpty());
  EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
}

TEST_F(WebSignIn, eachLegalLinkPressOpensANewWindowBehindWhichTheSheetStays) {
  auto screen = screenOf<SignInViewController>(logInSheet);
  const auto before = platform::Application::shared().windows().size();
  click(screen->btnPrivacy);
  click(screen->btnTerms);
  click(screen->btnTerms);
  // One privacy press and two terms presses make 3: the second terms press opens another window
  // and doesn't reuse the first.
  EXPECT_EQ(platform::Application::shared().windows().size(), before + 3);
  EXPECT_EQ(window->attachedSheet(), logInSheet->window());
}

}  // namespace
