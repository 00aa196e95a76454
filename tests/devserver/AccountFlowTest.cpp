/*
 * Drives the account endpoints of a running DevServer over HTTP and checks which token opens which
 * call and whose account the call acts on. Tests create accounts by sign-up or direct seeding,
 * pass the token to call(), and compare the JSON reply with the server object's own view, such as
 * isSessionLive() or blockedWebsites(). Two sorts of token appear: the shared kDefaultToken, and
 * session tokens that belong to one account and end at logout. Later expectations in a test rest
 * on the state its earlier calls left behind, so the order of calls matters.
 */
#include "ServerFixture.h"

using nlohmann::json;

namespace {

class AccountFlowTest : public ServerFixture {};

// A social_media of "0" picks the password route; the social sign-in test below sends "1" or "2"
// with a profile id instead.
Form loginForm(const QString& email, const QString& password, const QString& device = "UUID-1") {
  return {{"email", email}, {"password", password}, {"social_media", "0"},
          {"platform_unique_id", device}};
}

TEST_F(AccountFlowTest, SessionTokensLiveFromSignUpOrLogInUntilLogout) {
  const QByteArray first = signUp("ann@example.com", "secret-password");
  ASSERT_FALSE(first.isEmpty());
  // Sign-up has to issue a token of its own, or the logout below would say nothing about sessions.
  EXPECT_NE(first, QByteArray(kDefaultToken));

  const auto profile = call("update-profile", {{"name", "Ann"}, {"device_name", "Mac"},
                                               {"password", ""}}, first);
  ASSERT_EQ(profile.status, 200);
  EXPECT_EQ(profile.json()["data"]["name"], "Ann");

  const auto logout = call("logout", {}, first);
  ASSERT_EQ(logout.status, 200);
  EXPECT_EQ(logout.json()["status"], true);
  // Asks the server directly, so the end of the session is seen apart from the 401 that a later
  // call gets.
  EXPECT_FALSE(server->isSessionLive(first));

  const auto afterLogout = call("update-profile", {{"name", "Ann"}}, first);
  EXPECT_EQ(afterLogout.status, 401);
  // The fallback is the failing answer, so a reply that lacks "status" fails here instead of
  // passing.
  EXPECT_EQ(afterLogout.json().value("status", true), false) << afterLogout.body.toStdString();

  const auto login = call("login", loginForm("ann@example.com", "secret-password"));
  ASSERT_EQ(login.status, 200);
  const QByteArray second =
      QByteArray::fromStdString(login.json()["data"].value("token", std::string()));
  EXPECT_FALSE(second.isEmpty());
  // A new login must not bring the logged-out token back into use.
  EXPECT_NE(second, first);
  EXPECT_TRUE(server->isSessionLive(second));
  EXPECT_EQ(call("update-profile", {{"name", "Ann"}}, second).status, 200);
}

TEST_F(AccountFlowTest, DefaultTokenReachesOnlySignUpLogInResetAndSync) {
  struct Case {
    const char* target;
    int status;
  };
  // The bodies carry just a user_id, so a 200 here means that the token was accepted, not that the
  // request succeeded: refusals over content also answer 200, with status false.
  const Case cases[] = {
      {"signup", 200},          {"login", 200},           {"forgot-password", 200},
      {"sync-url", 200},        {"update-profile", 401},  {"setupPin", 401},
      {"checkPin", 401},        {"retrievePin", 401},     {"updatePin", 401},
      {"removepin", 401},       {"getblockwebsitebyuser?page=1", 401},
      {"blockwesitebyuser", 401}, {"unblockwesitebyuser", 401}, {"logout", 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const auto reply = call(c.target, {{"user_id", "1"}});
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.json().is_object()) << reply.body.toStdString();
  }
}

TEST_F(AccountFlowTest, MissingUnknownOrRevokedTokenAnswers401WithJson) {
  const QByteArray revoked = signUp("bob@example.com");
  // The logout reply is not checked; a token that outlived it would show up as a missing 401 in
  // the loop.
  call("logout", {}, revoked);
  const QByteArray tokens[] = {QByteArray(), QByteArray("not-a-session"), revoked};
  for (const QByteArray& token : tokens) {
    SCOPED_TRACE(token.toStdString());
    // sync-url and the PIN calls differ in whether they take the shared token, but neither kind
    // may work with no valid token. The 401 from sync-url shows that it does look at the token.
    for (const char* target : {"sync-url", "checkPin", "logout"}) {
      SCOPED_TRACE(target);
      const auto reply = call(target, {{"platform_unique_id", "UUID-1"}}, token);
      EXPECT_EQ(reply.status, 401);
      const json body = reply.json();
      EXPECT_EQ(body.value("status", true), false) << reply.body.toStdString();
      EXPECT_EQ(body.value("code", 0), 401);
    }
  }
}

TEST_F(AccountFlowTest, SyncReportsThePinOfTheAccountAndOfItsDevice) {
  signUp("cleo@example.com", "secret-password");
  // The login names UUID-1, the device that the syncs below ask about. get() throws when the token
  // is not a text, so a failed login ends the test here.
  const QByteArray token = QByteArray::fromStdString(
      call("login", loginForm("cleo@example.com", "secret-password", "UUID-1"))
          .json()["data"]["token"]
          .get<std::string>());
  const auto sync = [&](const QByteArray& bearer, const QString& device) {
    return call("sync-url", {{"platform_unique_id", device}}, bearer).json();
  };
  // The reply is a non-const temporary, so [] yields null for a missing key: an absent
  // pin_protection and a null one both pass.
  EXPECT_TRUE(sync(token, "UUID-1")["data"]["pin_protection"].is_null());

  ASSERT_EQ(call("setupPin", {{"time", "24"}, {"pin", "123456"}}, token).json()["status"], true);
  // The time went in as the text "24" and must come back as the number 24.
  EXPECT_EQ(sync(token, "UUID-1")["data"]["pin_protection"]["time"], 24);
  // The shared token names no account, so the PIN has to be found through the device: UUID-1 leads
  // to Cleo's, while an unknown or empty device id must get null.
  EXPECT_TRUE(sync(kDefaultToken, "UUID-1")["data"]["pin_protection"].is_object());
  EXPECT_TRUE(sync(kDefaultToken, "UUID-2")["data"]["pin_protection"].is_null());
  EXPECT_TRUE(sync(kDefaultToken, "")["data"]["pin_protection"].is_null());

  // The login reply carries the PIN state too, so a client that has just signed in need not sync
  // to learn it.
  const auto login = call("login", loginForm("cleo@example.com", "secret-password")).json();
  EXPECT_TRUE(login["data"]["pin_protection"].is_object());

  ASSERT_EQ(call("removepin", {}, token).json()["status"], true);
  // Looks through the device rather than the session, so a PIN still reported to the shared token
  // after its removal would be caught.
  EXPECT_TRUE(sync(kDefaultToken, "UUID-1")["data"]["pin_protection"].is_null());
}

TEST_F(AccountFlowTest, TheAccountComesFromTheTokenNotFromUserId) {
  const QByteArray ann = signUp("ann@example.com");
  const QByteArray bob = signUp("bob@example.com");
  const json blocked = call("blockwesitebyuser", {{"domain", "casino.example"}}, ann).json();
  // Both ids come from Ann's own reply, so that Bob's requests below name an account and a site
  // that really exist.
  const std::int64_t annId = blocked["data"]["user_id"];
  const std::int64_t siteId = blocked["data"]["id"];
  const QString annIdText = QString::number(annId);

  const json bobsList =
      call("getblockwebsitebyuser?page=1", {{"user_id", annIdText}}, bob).json();
  // Had user_id been honoured, the list would hold casino.example.
  EXPECT_TRUE(bobsList["data"]["data"].empty()) << bobsList.dump();

  const json unblock = call("unblockwesitebyuser",
                            {{"domain_id", QString::number(siteId)}, {"user_id", annIdText}}, bob)
                           .json();
  EXPECT_EQ(unblock["status"], false);
  // A status of false does not prove that the entry survived, so the list is read from the server
  // itself.
  EXPECT_EQ(server->blockedWebsites("ann@example.com"), QStringList{"casino.example"});

  // Ann's PIN is 111111 and Bob has none, so Bob's check could succeed only if the server followed
  // the user_id he sends.
  ASSERT_EQ(call("setupPin", {{"time", "12"}, {"pin", "111111"}}, ann).json()["status"], true);
  const json bobCheck = call("checkPin", {{"user_id", annIdText}, {"attempt", "1"},
                                          {"pin", "111111"}}, bob).json();
  EXPECT_EQ(bobCheck["status"], false);
}

TEST_F(AccountFlowTest, SeededAccountsAnswerToTheirKnownToken) {
  // The caller picks the token here, so the account can be used without a sign-up or login. The
  // setters that follow fill in its state without HTTP, and the calls after them read it back over
  // HTTP.
  const auto seeded = server->addAccount("dee@example.com", "pw-123456", "known-token", "Dee");
  EXPECT_EQ(seeded.token, QByteArray("known-token"));
  ASSERT_TRUE(server->setPin("dee@example.com", "654321", 48));
  ASSERT_TRUE(server->addBlockedWebsite("dee@example.com", "bets.example"));
  ASSERT_TRUE(server->bindDevice("dee@example.com", "UUID-9"));

  const json list = call("getblockwebsitebyuser?page=1", {}, "known-token").json();
  ASSERT_EQ(list["data"]["data"].size(), 1u);
  EXPECT_EQ(list["data"]["data"][0]["domain"], "bets.example");
  EXPECT_EQ(call("checkPin", {{"pin", "654321"}}, "known-token").json()["status"], true);
  // No token is passed, so this goes out with the shared one and finds the PIN through the device
  // bound above.
  EXPECT_EQ(call("sync-url", {{"platform_unique_id", "UUID-9"}}).json()["data"]["pin_protection"]
                ["time"],
            48);
  EXPECT_EQ(call("login", loginForm("dee@example.com", "pw-123456")).json()["data"]["name"],
            "Dee");
  EXPECT_EQ(server->pinHours("dee@example.com"), 48);
}

TEST_F(AccountFlowTest, SocialSignInKeepsOneAccountPerProfile) {
  // The e-mail address stays the same in each call, so a difference in account id can come only
  // from the kind or the profile.
  const auto social = [&](const char* kind, const char* profile) {
    return call("login", {{"email", "gil@example.com"}, {"social_media", kind},
                          {"token", "provider-access-token"}, {"profile_id", profile},
                          {"device_name", "Mac"}, {"platform_unique_id", "UUID-1"}})
        .json();
  };
  const json first = social("2", "google-1");
  ASSERT_EQ(first["status"], true) << first.dump();
  // The pair of kind and profile identifies the account: ("2", "google-1") finds the first one
  // again, while changing either half gives another id.
  EXPECT_EQ(social("2", "google-1")["data"]["id"], first["data"]["id"]);
  EXPECT_NE(social("1", "google-1")["data"]["id"], first["data"]["id"]);
  EXPECT_NE(social("2", "google-2")["data"]["id"], first["data"]["id"]);
  // The e-mail account of the same address is another account, reached only by its password.
  EXPECT_EQ(call("login", loginForm("gil@example.com", "")).json()["status"], false);
}

}  // namespace
