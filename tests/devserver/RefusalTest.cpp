/*
 * Checks that requests turned down for their content answer HTTP 200 with status false and a
 * message, not an HTTP error. State carries over within a test: wrong PINs add up until the PIN
 * locks, the lock ends with time, and rows of a table build on what earlier rows stored. Calls and
 * rows therefore have to stay in their order.
 */
#include "ServerFixture.h"

#include <QThread>

using nlohmann::json;

namespace {

class RefusalTest : public ServerFixture {
protected:
  DevServer::Config config() const override {
    DevServer::Config config = ServerFixture::config();
    // Short enough for the lock test to sit out; its sleep of 1100 ms has to stay longer than
    // this.
    config.pinLockSeconds = 1;
    return config;
  }
};

TEST_F(RefusalTest, WrongPasswordIsStatusFalseWithAMessageNotUnauthorized) {
  signUp("ann@example.com", "secret-password");
  struct Case {
    const char* name;
    Form form;
  };
  // The first row differs from the real password in its last letter alone. The last row is a
  // social sign-in that gives a profile but no provider token.
  const Case cases[] = {
      {"wrong password", {{"email", "ann@example.com"}, {"password", "secret-passwore"},
                          {"social_media", "0"}}},
      {"empty password", {{"email", "ann@example.com"}, {"password", ""}, {"social_media", "0"}}},
      {"unknown e-mail", {{"email", "nobody@example.com"}, {"password", "secret-password"},
                          {"social_media", "0"}}},
      {"social without token", {{"email", "ann@example.com"}, {"social_media", "2"},
                                {"profile_id", "g-1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = call("login", c.form);
    // HTTP 401 is kept for a missing or dead token, so a client can tell a wrong password from an
    // ended session.
    EXPECT_EQ(reply.status, 200);
    const json body = reply.json();
    EXPECT_EQ(body["status"], false);
    EXPECT_FALSE(body.value("msg", std::string()).empty());
    // A successful login delivers its token in "data", so a refused one must not have that member
    // at all.
    EXPECT_FALSE(body.contains("data")) << body.dump();
  }
}

TEST_F(RefusalTest, WrongPinsLockThePinForAWhile) {
  const QByteArray token = signUp("ann@example.com");
  ASSERT_EQ(call("setupPin", {{"time", "12"}, {"pin", "123456"}}, token).json()["status"], true);
  // The attempt field stays "1" in each call, yet the third wrong PIN locks: the count that
  // matters is the server's own.
  const auto check = [&](const QString& pin) {
    const auto reply = call("checkPin", {{"attempt", "1"}, {"pin", pin}}, token);
    EXPECT_EQ(reply.status, 200);
    return reply.json();
  };

  EXPECT_EQ(check("000000")["msg"], "Please enter a valid otp.");
  // A wrong old PIN when changing it counts as well.
  EXPECT_EQ(call("updatePin", {{"old_pin", "999999"}, {"pin", "222222"}}, token).json()["msg"],
            "Please enter a valid otp.");
  // The third wrong PIN, after 000000 and the failed change with 999999. This very call already
  // reports the lock instead of an invalid PIN.
  const json locked = check("111111");
  EXPECT_EQ(locked["status"], false);
  EXPECT_EQ(locked["msg"], "Your pin has been bloked.");
  EXPECT_EQ(check("123456")["msg"], "Your pin has been bloked.") << "a locked PIN refuses all";

  QThread::msleep(1100);
  const json accepted = check("123456");
  EXPECT_EQ(accepted["status"], true) << accepted.dump();
  // Once the time is up the right PIN works again, and the reply shows the block as lifted.
  EXPECT_EQ(accepted["data"]["is_block"], 0);
}

TEST_F(RefusalTest, PinAndBlockListCallsRefuseWithTheServicesMessage) {
  const QByteArray token = signUp("ann@example.com");
  struct Case {
    const char* target;
    Form form;
    const char* msg;
  };
  // A null msg marks a row that must succeed, and such rows prepare later ones. The first three
  // rows need an account without a PIN; the one with time 175200 sets 123456, so the next setupPin
  // is refused and retrievePin changes its message. The updatePin row gives the right old PIN,
  // which leaves the seven digits of the new one as the reason for refusal.
  const Case cases[] = {
      {"checkPin", {{"pin", "123456"}}, "Pin is not set."},
      {"retrievePin", {}, "Pin is not set."},
      {"removepin", {}, "Pin is not set."},
      {"setupPin", {{"time", "12"}, {"pin", "12345"}}, "The pin must be 6 digits."},
      {"setupPin", {{"time", "12"}, {"pin", "12a456"}}, "The pin must be 6 digits."},
      {"setupPin", {{"time", "twelve"}, {"pin", "123456"}}, "The time field is invalid."},
      {"setupPin", {{"time", "175200"}, {"pin", "123456"}}, nullptr},
      {"setupPin", {{"time", "12"}, {"pin", "654321"}}, "Pin is already set."},
      {"retrievePin", {}, "Your pin can only be retrieved through the live chat."},
      {"updatePin", {{"old_pin", "123456"}, {"pin", "1234567"}}, "The pin must be 6 digits."},
      {"blockwesitebyuser", {{"domain", "  "}}, "The domain field is required."},
      {"blockwesitebyuser", {{"domain", "not a domain"}}, "Please enter a valid domain."},
      {"blockwesitebyuser", {{"domain", "Casino.Example"}}, nullptr},
      {"blockwesitebyuser", {{"domain", "casino.example"}}, "This website is already blocked."},
      {"unblockwesitebyuser", {{"domain_id", "9999"}}, "Website not found."},
      {"signup", {{"email", "ann@example.com"}, {"password", "secret-password"}},
       "The email has already been taken."},
      {"signup", {{"email", "no-at-sign"}, {"password", "secret-password"}},
       "The email must be a valid email address."},
  };
  for (const Case& c : cases) {
    // Targets repeat in the table, so the trace adds the encoded form to tell the rows apart.
    SCOPED_TRACE(std::string(c.target) + " " + HttpClient::encodeForm(c.form).toStdString());
    const auto reply = call(c.target, c.form, token);
    EXPECT_EQ(reply.status, 200);
    const json body = reply.json();
    if (c.msg) {
      EXPECT_EQ(body["status"], false);
      EXPECT_EQ(body["msg"], c.msg);
    } else {
      EXPECT_EQ(body["status"], true) << body.dump();
    }
  }
  // "Casino.Example" was stored in lower case, which is why "casino.example" counted as a
  // duplicate; the refused rows added nothing.
  EXPECT_EQ(server->blockedWebsites("ann@example.com"), QStringList{"casino.example"});
}

}  // namespace
