/*
 * Follows a Facebook sign-in through its stages: parsing the redirect, building the dialog
 * address, the loopback listener that answers the browser, and the sign-in screen with its Graph
 * and login requests. The early tests use static functions or raw sockets alone. The FacebookLogin
 * fixture points the dialog and Graph addresses at the local server and feeds the resulting
 * redirect straight into a session, so no real browser is needed.
 */
#include "AccountFixture.h"
#include "account/SignInViewController.h"
#include "common/Configuration.h"
#include "platform/WebAuthenticationSession.h"
#include "support/SocketPeer.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace account_testing;

TEST(FacebookRedirect, tokenAndStateAreTakenAsTheRedirectCarriesThem) {
  struct Case {
    const char* address;
    std::optional<std::pair<const char*, const char*>> expected;  // token, state
  };
  // The first six are accepted: order does not matter, empty pieces between "&" are skipped, a key
  // ending in access_token will do, and the first of two equal keys wins (T over U, S over R). The
  // others fail because the values are in the query rather than the fragment, a second "#" or "="
  // appears, the token is empty, or no key is exactly "state".
  const std::vector<Case> cases = {
      {"fb1://authorize#access_token=T&state=S", {{"T", "S"}}},
      {"fb1://authorize#expires_in=5&state=S&access_token=T", {{"T", "S"}}},
      {"fb1://authorize#&&access_token=T&&state=S&", {{"T", "S"}}},
      {"fb1://authorize#long_access_token=T&state=S", {{"T", "S"}}},
      {"fb1://authorize#access_token=T&access_token=U&state=S", {{"T", "S"}}},
      {"fb1://authorize#access_token=T&state=S&state=R", {{"T", "S"}}},
      {"fb1://authorize?access_token=T&state=S", std::nullopt},
      {"fb1://authorize#access_token=T#&state=S", std::nullopt},
      {"fb1://authorize#access_token=&state=S", std::nullopt},
      {"fb1://authorize#access_token=T=U&state=S", std::nullopt},
      {"fb1://authorize#access_token=T", std::nullopt},
      {"fb1://authorize#access_token=T&states=S", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto redirect = SocialSignInScreen::parseFacebookRedirect(QString::fromUtf8(c.address));
    ASSERT_EQ(redirect.has_value(), c.expected.has_value()) << c.address;
    // Both sides are known to agree here, so a missing redirect was expected and there are no
    // values to compare.
    if (!redirect) continue;
    EXPECT_EQ(redirect->accessToken, QString::fromUtf8(c.expected->first)) << c.address;
    EXPECT_EQ(redirect->state, QString::fromUtf8(c.expected->second)) << c.address;
  }
}

TEST(FacebookDialog, theAddressCarriesTheAppTheLoopbackRedirectTheScopeAndTheState) {
  qputenv("TREVLIN_FACEBOOK_APP_ID", "424242");
  qputenv("TREVLIN_FACEBOOK_DIALOG_BASE_URL", "https://dialog.example");
  // The variables take effect only once the configuration is read again.
  Configuration::reload();
  const QString state = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
  const QString address = SocialSignInScreen::facebookDialogURL(state).toString(QUrl::FullyEncoded);
  // The port is not fixed in the test, so the expected address is built from the redirect the
  // session itself reports.
  const QString redirect =
      platform::WebAuthenticationSession::redirectURI("fb424242", "authorize").toString();
  EXPECT_TRUE(redirect.startsWith("http://127.0.0.1:")) << redirect.toStdString();
  // Colons and slashes may stand unescaped in a query, so the redirect appears as it is; only the
  // space between the response types becomes %20.
  EXPECT_EQ(address,
            "https://dialog.example/v7.0/dialog/oauth?client_id=424242&redirect_uri=" + redirect +
                "&scope=email&response_type=token%20granted_scopes&state=" + state);
}

// Whether `reply` is a whole 200 response whose body is as long as it says.
bool isWholePage(const QByteArray& reply) {
  const qsizetype end = reply.indexOf("\r\n\r\n");
  if (!reply.startsWith("HTTP/1.1 200 OK\r\n") || end < 0) return false;
  // Keeps the line break that ends the last header. Each header is searched for with a break on
  // both sides, so the last one would otherwise never match.
  const QByteArray headers = reply.left(end + 2);
  const QByteArray body = reply.mid(end + 4);
  return !body.isEmpty() && headers.contains("\r\nConnection: close\r\n") &&
         headers.contains("\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n");
}

quint16 redirectPort() {
  const QUrl redirect = platform::WebAuthenticationSession::redirectURI("fb1", "authorize");
  // 0 stands for "no usable redirect", either because the host is not the loopback address or
  // because no port is given; the tests stop on it.
  return redirect.host() == "127.0.0.1" ? static_cast<quint16>(redirect.port(0)) : 0;
}

TEST(LoopbackRedirect, eachConnectionGetsTheWholePageOnceALineHasArrivedWhateverTheOthersDo) {
  const quint16 port = redirectPort();
  ASSERT_NE(port, 0);
  // The listener runs on this thread's event loop: the browsers are played from another thread.
  struct Seen {
    bool waitedForTheLine = false;
    std::optional<QByteArray> split;
    std::optional<QByteArray> endless;
    qint64 grownKiB = -1;
  } seen;
  // Tells the main thread when the browsers have finished; atomic because one thread sets it while
  // the other polls it.
  std::atomic<bool> done = false;
  std::thread browsers([&] {
    // One that never sends anything stays connected throughout.
    SocketPeer silent = SocketPeer::loopback(port);
    // A first line that comes in two pieces.
    SocketPeer split = SocketPeer::loopback(port);
    split.send("GET /callback/fb1/authorize?code=1");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Sampled after a 200 ms pause with only half of the request line sent, so a page sent too
    // early would show here.
    seen.waitedForTheLine = split.nothingArrived();
    split.send(" HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    seen.split = split.receiveToEnd();
    // A first line that goes on and on is read and dropped, not kept.
    SocketPeer endless = SocketPeer::loopback(port);
    // The process's memory is measured around 32 MiB of line data. Growth must stay below 16 MiB,
    // half of what was sent, so a listener that stored the line would go over. The -1 remains when
    // sending fails and is caught by the lower bound.
    const qint64 before = residentKiB(::getpid());
    if (endless.sendRepeated('x', qsizetype(32) << 20))
      seen.grownKiB = residentKiB(::getpid()) - before;
    // Ends the endless line at last, after which this connection must get its page like the
    // others.
    endless.send("\r\n\r\n");
    seen.endless = endless.receiveToEnd();
    done = true;
  });
  // The wait has to keep this thread's event loop turning, since the listener answers from it.
  const bool finished = waitUntil([&] { return done.load(); }, 60000);
  // Joined before any assertion can return: destroying a thread that is still joinable ends the
  // whole process. It also makes the thread's writes to seen visible here.
  browsers.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(seen.waitedForTheLine) << "nothing is sent before the line has arrived";
  ASSERT_TRUE(seen.split);
  EXPECT_TRUE(isWholePage(*seen.split)) << seen.split->toStdString();
  ASSERT_TRUE(seen.endless);
  EXPECT_TRUE(isWholePage(*seen.endless)) << seen.endless->toStdString();
  EXPECT_GE(seen.grownKiB, 0);
  EXPECT_LT(seen.grownKiB, 16 * 1024);
}

TEST(LoopbackRedirect, noSocketOfTheListenerReachesAChildProcess) {
  const quint16 port = redirectPort();
  ASSERT_NE(port, 0);
  // A client can count as connected before the listener has accepted it, so the test goes on to
  // wait for two sockets. Checking sooner could miss the accepted one.
  SocketPeer browser = SocketPeer::loopback(port);
  ASSERT_TRUE(browser.isConnected());
  // The listener and the connection it took.
  ASSERT_TRUE(waitUntil([&] { return ownLoopbackSockets(port).size() == 2; }));

  EXPECT_TRUE(noneReachesAChild(ownLoopbackSockets(port)));
}

// The sign-in sheet, with the dialog played by the local server: the test fetches the dialog
// address as a browser would and hands the address it is sent back to to the session.
class FacebookLogin : public AccountScreens {
 protected:
  void SetUp() override {
    // Set and reloaded before the base class launches the application. chopped(1) removes the base
    // address's final slash, so that the appended path does not begin with two.
    qputenv("TREVLIN_FACEBOOK_DIALOG_BASE_URL",
            harness.server->baseUrl().toString().chopped(1).toUtf8() + "/facebook/dialog");
    qputenv("TREVLIN_FACEBOOK_GRAPH_BASE_URL",
            harness.server->baseUrl().toString().chopped(1).toUtf8() + "/facebook/graph");
    Configuration::reload();
    AccountScreens::SetUp();
    // A failed assertion in the base SetUp() returns only from that function, so it has to be
    // checked before the sheet is used.
    if (HasFatalFailure()) return;
    // Kept as an owner of its own, so the screen can still be examined after a successful sign-in
    // has dropped the sheet.
    screen = screenOf<SignInViewController>(logInSheet);
  }

  // Where the dialog sends the browser.
  QUrl dialogRedirect(const QString& state) {
    QNetworkAccessManager browser;
    QNetworkRequest request(SocialSignInScreen::facebookDialogURL(state));
    // The redirect itself is the result wanted here: following it would lose the Location header
    // that is returned below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = browser.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks in a nested loop until the reply is finished; the signal comes from the event loop,
    // so connecting after get() does not miss it.
    loop.exec();
    // Only schedules the deletion, so the header can still be read in the next step.
    reply->deleteLater();
    return reply->header(QNetworkRequest::LocationHeader).toUrl();
  }

  // One attempt whose session was sent back to `reached`, answered for the state `sent`.
  void attempt(const QUrl& reached, const QString& sent) {
    // The callbacks hold the screen weakly, as a sign-in may close it before they run.
    QPointer<SignInViewController> weak(screen.get());
    const SocialSignInScreen::FacebookCompletion completion =
        [weak](const std::optional<FacebookData>& data) {
          if (weak) weak->loginWithFacebookProfile(data);
        };
    auto* session = new platform::WebAuthenticationSession(
        SocialSignInScreen::facebookDialogURL(sent), "fb" + Configuration::shared().facebookAppID,
        [weak, sent, completion](std::optional<QUrl> url, std::optional<QString> error) {
          if (weak) weak->facebookSessionCompleted(url, error, sent, completion);
        });
    // Hands over the address as if the browser had arrived there; the session has to recognise it
    // as its own redirect.
    EXPECT_TRUE(session->pageReached(reached));
  }

  std::shared_ptr<SignInViewController> screen;
};

TEST_F(FacebookLogin, anApprovedDialogSignsInWithTheGraphUser) {
  const QString state = QStringLiteral("STATE-1");
  const QUrl reached = dialogRedirect(state);
  ASSERT_TRUE(reached.hasFragment()) << reached.toString().toStdString();
  const QString token = SocialSignInScreen::parseFacebookRedirect(reached.toString())->accessToken;
  ::testing::internal::CaptureStdout();
  attempt(reached, state);
  // Waits for the main content to change, which comes after the Graph and login replies; the
  // requests can be examined from then on.
  ASSERT_TRUE(waitUntil([this] { return mainContentClass(window) == "SplitViewController"; }));
  const std::string output = ::testing::internal::GetCapturedStdout();

  const auto logins = harness.server->requestsTo("login");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].field("social_media"), QStringLiteral("1"));
  EXPECT_EQ(logins[0].field("email"), QStringLiteral("facebook.user@example.com"));
  EXPECT_EQ(logins[0].field("profile_id"), QStringLiteral("10200000000000001"));
  // The login request carries the very token taken from the redirect.
  EXPECT_EQ(logins[0].field("token"), token);
  EXPECT_FALSE(logInSheet);
  EXPECT_TRUE(screen->loader->isHidden());
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isLogin));
  // The capture spans the whole attempt, so the token must not have been printed at any step of
  // it.
  EXPECT_EQ(output.find(token.toStdString()), std::string::npos);
  EXPECT_NE(output.find("Is Success - true"), std::string::npos);
}

TEST_F(FacebookLogin, aStateOtherThanTheOneSentFailsBeforeTheGraph) {
  const QUrl reached = dialogRedirect(QStringLiteral("THEIRS"));
  ::testing::internal::CaptureStdout();
  // The redirect carries THEIRS while the session was started with OURS. The results are checked
  // without waiting, so the refusal has to happen inside this call.
  attempt(reached, QStringLiteral("OURS"));
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("Found error in Facebook Login"), std::string::npos);
  EXPECT_EQ(alertTexts(), QStringList{"Ooops / Error with Facebook login"});
  // Gives a wrongly sent Graph request time to arrive before its absence is checked.
  QTest::qWait(50);
  EXPECT_TRUE(harness.server->requestsTo("/facebook/graph/me").empty());
  EXPECT_TRUE(screen->loader->isHidden());
}

TEST_F(FacebookLogin, graphRepliesWithoutEmailOrIdEndWithTheirAlerts) {
  struct Case {
    json graph;
    const char* alert;
  };
  // The address is missing, then null, then the reply holds an error and no id. All come with HTTP
  // status 400, yet the alerts differ, so the body decides which one is shown.
  for (const Case& c : {Case{{{"id", "7"}, {"name", "No Mail"}}, "Ooops / Required Email Address"},
                        Case{{{"id", "7"}, {"email", nullptr}}, "Ooops / Required Email Address"},
                        Case{{{"error", {{"code", 190}}}}, "Ooops / Error with Facebook login"}}) {
    platform::Alert::clearHistory();
    harness.server->queueReply("/facebook/graph/me", DevServer::Reply::json(400, c.graph));
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The same state goes into the dialog and the session, so each round passes the state check
    // and reaches the queued Graph reply.
    attempt(dialogRedirect(state), state);
    ASSERT_TRUE(waitUntil([] { return !platform::Alert::history().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{c.alert});
  }
  // Counted over all three rounds: none of the replies may lead to a login request.
  EXPECT_EQ(requestsTo("login"), 0u);
  EXPECT_FALSE(screen->loader->isHidden()) << "shown before the Graph request, never hidden";
}

TEST_F(FacebookLogin, aCancelledDialogOnlyWritesTheError) {
  QPointer<SignInViewController> weak(screen.get());
  ::testing::internal::CaptureStdout();
  // Called directly with an error and no address, as after a cancelled dialog; the completion
  // fails the test if it is called at all.
  screen->facebookSessionCompleted(
      std::nullopt, QStringLiteral("The user canceled login."), QStringLiteral("S"),
      [](const std::optional<FacebookData>&) { ADD_FAILURE() << "no completion after an error"; });
  const std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(output.find("The user canceled login."), std::string::npos);
  // Cancelling is the user's own choice here: the text is printed, no alert appears and the
  // sign-in sheet stays attached.
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_EQ(window->attachedSheet(), logInSheet->window());
}

}  // namespace
