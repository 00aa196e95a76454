/*
 * Runs one long client session against a live server and compares the JSON of each reply with the
 * record layouts in the shapes namespace. The steps build on each other: sign-up creates the
 * account, login yields the token that later calls send, setupPin stores the PIN that the checks
 * and the sync reply depend on, and the blocked sites are added before they are paged and removed.
 * Moving a step therefore changes what later ones see. The checkers return an empty string for a
 * match and some text otherwise.
 */
#include "RecordShapes.h"
#include "ServerFixture.h"

using nlohmann::json;
using shapes::checkEnvelope;
using shapes::checkWholeReply;

namespace {

class ReplyShapeTest : public ServerFixture {
protected:
  // Two entries to a page make three blocked sites spill onto a second page: 2 on page 1 and 1 on
  // page 2.
  DevServer::Config config() const override {
    DevServer::Config config = ServerFixture::config();
    config.perPage = 2;
    return config;
  }

  // The reply to one call, after checking that it never carries the PIN in use.
  json reply(const QString& target, const Form& form, const QByteArray& token) {
    const auto result = call(target, form, token);
    // HTTP 200 is expected even for a refused call, because a refusal shows as a false status in
    // the JSON body. The target is printed since many calls share this helper.
    EXPECT_EQ(result.status, 200) << target.toStdString();
    EXPECT_FALSE(result.body.contains(kPin)) << target.toStdString();
    return result.json();
  }

  // The same value goes to setupPin, checkPin and updatePin. If the PIN in use ever differed from
  // it, the leak check in reply() would look for the wrong digits.
  static constexpr const char* kPin = "482916";
};

TEST_F(ReplyShapeTest, EveryCallAnswersInTheRecordsTheAppDecodes) {
  // No session exists yet, so sign-up and login go out with the default token.
  json r = reply("signup", {{"email", "ann@example.com"}, {"password", "secret-password"},
                            {"social_media", "0"}, {"device_name", "Mac"}, {"profile_id", "0"}},
                 kDefaultToken);
  EXPECT_EQ(checkEnvelope(r, shapes::authModel), "");
  ASSERT_TRUE(r["data"].is_object());

  r = reply("login", {{"email", "ann@example.com"}, {"password", "secret-password"},
                      {"social_media", "0"}, {"platform_unique_id", "UUID-1"}},
            kDefaultToken);
  EXPECT_EQ(checkEnvelope(r, shapes::authModel), "");
  // get throws when the token is not a string, which ends the test here instead of letting later
  // calls run with a bad token.
  const QByteArray token = QByteArray::fromStdString(r["data"]["token"].get<std::string>());

  // A social login sends no password, and nothing has signed this address up before. The form
  // carries "2" as text while the reply must hold the number 2. Its token is not kept; the calls
  // below stay on Ann's.
  r = reply("login", {{"email", "g@example.com"}, {"social_media", "2"}, {"token", "access"},
                      {"profile_id", "google-7"}, {"device_name", "Mac"},
                      {"platform_unique_id", "UUID-2"}},
            kDefaultToken);
  EXPECT_EQ(checkEnvelope(r, shapes::authModel), "");
  EXPECT_EQ(r["data"]["social_media"], 2);
  EXPECT_EQ(r["data"]["profile_id"], "google-7");

  r = reply("forgot-password", {{"email", "ann@example.com"}}, kDefaultToken);
  EXPECT_EQ(checkEnvelope(r, shapes::authModel), "");
  EXPECT_EQ(r["status"], true);

  // The login further down still sends the original password and expects account data, so an empty
  // password here must leave the old one in place.
  r = reply("update-profile", {{"name", "Ann"}, {"device_name", "Mac"}, {"password", ""}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::updateProfile), "");
  ASSERT_TRUE(r["data"].is_object());

  r = reply("setupPin", {{"time", "12"}, {"pin", kPin}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::setupPin), "");
  // This reply gives the hours back as text, whereas the pinProtection record checked in the
  // second test takes a number.
  EXPECT_EQ(r["data"]["time"], "12");

  r = reply("checkPin", {{"user_id", "1"}, {"attempt", "1"}, {"pin", kPin}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::checkPin), "");
  EXPECT_EQ(r["status"], true);

  // A wrong PIN must give the same layout as a right one, with just the status turned to false.
  r = reply("checkPin", {{"user_id", "1"}, {"attempt", "1"}, {"pin", "000000"}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::checkPin), "");
  EXPECT_EQ(r["status"], false);

  r = reply("retrievePin", {{"user_id", "1"}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::retrievePin), "");
  EXPECT_TRUE(r["data"]["user"].is_object());

  // Old and new PIN are equal, so this covers the change call while kPin stays the PIN in use for
  // the steps that follow.
  r = reply("updatePin", {{"old_pin", kPin}, {"pin", kPin}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::updatePin), "");
  EXPECT_EQ(r["status"], true);

  // Logging in again is needed because the PIN was set after the first login; now pin_protection
  // must be an object.
  r = reply("login", {{"email", "ann@example.com"}, {"password", "secret-password"},
                      {"social_media", "0"}, {"platform_unique_id", "UUID-1"}},
            kDefaultToken);
  EXPECT_EQ(checkEnvelope(r, shapes::authModel), "");
  EXPECT_TRUE(r["data"]["pin_protection"].is_object());

  // This call carries the default token, so the device identifier, sent earlier with Ann's logins,
  // is what ties it to her PIN.
  r = reply("sync-url", {{"platform_unique_id", "UUID-1"}}, kDefaultToken);
  EXPECT_EQ(checkEnvelope(r, shapes::syncData), "");
  EXPECT_TRUE(r["data"]["pin_protection"].is_object());

  std::int64_t firstSite = 0;
  for (const char* domain : {"one.example", "two.example", "three.example"}) {
    r = reply("blockwesitebyuser", {{"user_id", "1"}, {"domain", domain}}, token);
    EXPECT_EQ(checkEnvelope(r, shapes::blockData), "");
    EXPECT_EQ(r["data"]["domain"], domain);
    // Zero means that no identifier has been kept yet. The one for one.example is saved for the
    // removal below.
    if (!firstSite) firstSite = r["data"]["id"];
  }

  // With 3 sites at 2 to a page, the last page is 2. Page 1 has a next address and a null previous
  // one.
  r = reply("getblockwebsitebyuser?page=1", {{"user_id", "1"}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::blockPage), "");
  EXPECT_EQ(r["data"]["data"].size(), 2u);
  EXPECT_EQ(r["data"]["total"], 3);
  EXPECT_EQ(r["data"]["last_page"], 2);
  EXPECT_TRUE(r["data"]["next_page_url"].is_string());
  EXPECT_TRUE(r["data"]["prev_page_url"].is_null());

  r = reply("getblockwebsitebyuser?page=2", {{"user_id", "1"}}, token);
  EXPECT_EQ(checkEnvelope(r, shapes::blockPage), "");
  // The size is asserted because the next line indexes the first entry. The site added last comes
  // last.
  ASSERT_EQ(r["data"]["data"].size(), 1u);
  EXPECT_EQ(r["data"]["data"][0]["domain"], "three.example");

  // Removing the same identifier twice must succeed once and then report false, in the same layout
  // both times.
  r = reply("unblockwesitebyuser", {{"domain_id", QString::number(firstSite)}}, token);
  EXPECT_EQ(checkWholeReply(r, shapes::Kind::Int), "");
  EXPECT_EQ(r["status"], true);
  r = reply("unblockwesitebyuser", {{"domain_id", QString::number(firstSite)}}, token);
  EXPECT_EQ(checkWholeReply(r, shapes::Kind::Int), "");
  EXPECT_EQ(r["status"], false);

  // The first round removes the PIN and the second finds none left.
  for (bool expected : {true, false}) {
    r = reply("removepin", {}, token);
    EXPECT_EQ(checkWholeReply(r, shapes::Kind::StringList), "");
    EXPECT_EQ(r["status"], expected);
  }

  // Logout comes last because the calls above depend on this token's session.
  r = reply("logout", {}, token);
  EXPECT_EQ(checkWholeReply(r, shapes::Kind::StringList), "");
  EXPECT_EQ(r["status"], true);
}

TEST_F(ReplyShapeTest, TheShapeCheckRejectsWhatTheDecodersReject) {
  // The check itself must fail on the faults the decoders refuse, or the test above proves
  // nothing.
  const json pin = {{"id", 1}, {"user_id", 2}, {"time", 12}, {"pin", 0}};
  // A sound record must pass first. The next one differs from it solely in holding time as "12"
  // instead of 12, so a rejection can be put down to that field.
  EXPECT_EQ(shapes::check(pin, shapes::pinProtection), "");
  EXPECT_NE(shapes::check(json{{"id", 1}, {"user_id", 2}, {"time", "12"}, {"pin", 0}},
                          shapes::pinProtection),
            "");
  // The status here is the number 1, not a boolean.
  EXPECT_NE(checkEnvelope(json{{"status", 1}, {"code", 200}, {"msg", ""}, {"version", "v"}},
                          shapes::syncData),
            "");
  // The envelope is well formed and the fault lies two levels down, in a pin_protection object
  // without fields, so the check has to descend into nested records.
  EXPECT_NE(checkEnvelope(json{{"status", true}, {"code", 200}, {"msg", ""}, {"version", "v"},
                               {"data", {{"pin_protection", json::object()}}}},
                          shapes::syncData),
            "");
  // A reply with no data member must not pass where a list is expected.
  EXPECT_NE(checkWholeReply(json{{"status", true}, {"code", 200}, {"msg", ""}, {"version", "v"}},
                            shapes::Kind::StringList),
            "");
}

}  // namespace
