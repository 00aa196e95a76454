/*
 * Drives the Google sign-in end to end against the local server, then the completion handler by
 * itself. The fixture points the three Google addresses at that server and replaces the
 * authorisation page with browse(), which records the address and fetches it. A click on the
 * Google button then runs through authorisation, loopback redirect, token and user info to the
 * app's own login request. The last test needs no fixture: it calls the handler directly with
 * hand-made users.
 */
#include "AccountFixture.h"
#include "account/SignInViewController.h"
#include "account/SignupViewController.h"
#include "common/Configuration.h"
#include "platform/GoogleSignIn.h"
#include "support/Mapped.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

using namespace account_testing;

// The sign-in sheet with Google's sign-in played by the local server. The authorisation page is
// fetched by a plain HTTP client in place of the web view: the server approves at once and
// sends it back to the client's loopback redirect, which carries on with the code.
class GoogleSignIn : public AccountScreens {
 protected:
  void SetUp() override {
    // The paths below bring their own leading slash, so the one that ends the base address is cut
    // off first.
    const QByteArray base = harness.server->baseUrl().toString().chopped(1).toUtf8();
    qputenv("TREVLIN_GOOGLE_AUTHORIZATION_URL", base + "/google/o/oauth2/v2/auth");
    qputenv("TREVLIN_GOOGLE_TOKEN_URL", base + "/google/token");
    qputenv("TREVLIN_GOOGLE_USER_INFO_URL", base + "/google/oauth2/v3/userinfo");
    // The variables must be set before the reload for the configuration to pick them up, and both
    // come before the base SetUp, which puts up the sign-in sheet.
    Configuration::reload();
    platform::GoogleSignIn::shared().setAuthorizationPresenter(
        [this](const QUrl& url, QWidget*) { browse(url); });
    AccountScreens::SetUp();
  }
  void browse(const QUrl& url) {
    authorizationURL = url;
    QUrl target = url;
    // A denial never reaches the server. The loopback address is taken out of the request itself
    // and called with an error in place of a code. The redirect address is decoded because it
    // becomes a URL of its own, while the state stays encoded because it goes straight into
    // another query string.
    if (deny) {
      const QUrlQuery query(url);
      target = QUrl(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
      target.setQuery("error=access_denied&state=" +
                      query.queryItemValue("state", QUrl::FullyEncoded));
    }
    QNetworkReply* reply = browser.get(QNetworkRequest(target));
    // The page's body is of no interest, so the reply only has to free itself once it has
    // finished.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  }
  QNetworkAccessManager browser;
  QUrl authorizationURL;
  bool deny = false;
};

TEST_F(GoogleSignIn, anApprovedSignInLogsInWithTheGoogleUser) {
  auto screen = screenOf<SignInViewController>(logInSheet);
  EXPECT_FALSE(isMapped("libQt6NetworkAuth"));  // loaded with the first sign-in
  ::testing::internal::CaptureStdout();
  click(screen->btnGoogle);
  ASSERT_TRUE(
      waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }, 10000));
  const std::string output = ::testing::internal::GetCapturedStdout();

  // browse() kept the address the app asked to open, so the request can be examined after the flow
  // has ended.
  const QUrlQuery authorization(authorizationURL);
  EXPECT_EQ(authorization.queryItemValue("client_id"), Configuration::shared().googleClientID);
  EXPECT_EQ(authorization.queryItemValue("code_challenge_method"), "S256");
  EXPECT_TRUE(QUrl(authorization.queryItemValue("redirect_uri", QUrl::FullyDecoded)).host() ==
              "127.0.0.1");
  const auto logins = harness.server->requestsTo("login");
  ASSERT_EQ(logins.size(), 1u);
  // A password login sends "0" in this field.
  EXPECT_EQ(logins[0].field("social_media"), QStringLiteral("2"));
  EXPECT_EQ(logins[0].field("email"), QStringLiteral("google.user@example.com"));
  EXPECT_EQ(logins[0].field("profile_id"), QStringLiteral("108000000000000000001"));
  const QString token = logins[0].field("token").value_or(QString());
  EXPECT_FALSE(token.isEmpty());
  EXPECT_TRUE(logins[0].field("device_name"));
  EXPECT_NE(output.find("Email:- google.user@example.com\n"), std::string::npos);
  EXPECT_NE(output.find("Given Name:- Google\n"), std::string::npos);
  EXPECT_NE(output.find("Profile Pic URL:- https://"), std::string::npos);
  // The user's details are printed, but the token must not be among them.
  EXPECT_EQ(output.find(token.toStdString()), std::string::npos);
  EXPECT_FALSE(logInSheet);
  EXPECT_TRUE(screen->loader->isHidden());
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  EXPECT_TRUE(isMapped("libQt6NetworkAuth"));
}

TEST_F(GoogleSignIn, aDeniedSignInEndsQuietlyWithTheIndicatorShown) {
  deny = true;
  auto screen = screenOf<SignInViewController>(logInSheet);
  click(screen->btnGoogle);
  ASSERT_TRUE(waitUntil([this] { return !authorizationURL.isEmpty(); }));
  // A request that should not come gives nothing to wait for, so the redirect gets half a second
  // to take effect.
  QTest::qWait(500);
  EXPECT_EQ(requestsTo("login"), 0u);
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_FALSE(screen->loader->isHidden());
  EXPECT_EQ(window->attachedSheet(), logInSheet->window());
}

TEST(GoogleUser, completionChecksProfileThenIdentifier) {
  // Without a profile: the alert, no lines; without an identifier: the lines, then the alert.
  AppHarness app;
  platform::Alert::clearHistory();
  auto screen = std::make_shared<SignupViewController>();
  screen->view();
  // One user serves both calls: first without a profile, then with a profile but still an empty
  // identifier.
  platform::GoogleSignIn::User user;
  user.accessToken = QStringLiteral("tok-secret");
  ::testing::internal::CaptureStdout();
  screen->googleLoginCompleted(user, QString());
  user.profile =
      platform::GoogleSignIn::Profile{QStringLiteral("g@example.org"), QStringLiteral("G"),
                                      std::nullopt, std::nullopt, std::nullopt};
  screen->googleLoginCompleted(user, QString());
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(alertTexts(), (QStringList{"Ooops / email not found in google signin",
                                       "Ooops / User ID not found in Google SignIn"}));
  // Missing optional values print as a bare label, with nothing after the space.
  EXPECT_NE(output.find("Family Name:- \nProfile Pic URL:- \n"), std::string::npos);
  EXPECT_EQ(output.find("tok-secret"), std::string::npos);
}

}  // namespace
