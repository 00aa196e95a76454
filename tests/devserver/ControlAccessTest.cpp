/*
 * Checks who may use the server's __control/ calls, first on a DevServer built with a chosen key,
 * then on the server program with a key file. Seeding an account stands for the calls that change
 * state, and reading the request log for those that reveal it. The key travels in the
 * X-Control-Key header: with no key configured the calls answer 404, and with one configured a
 * missing or wrong key gets 403.
 */
#include "ServerFixture.h"
#include "ServerProgram.h"

#include <QFile>
#include <QTemporaryDir>

using nlohmann::json;

namespace {

const QByteArray kSeed = R"({"email":"eve@example.com","password":"pw","token":"eve-token"})";

// The request log holds the passwords of every login, so reading it needs the key as much as
// seeding an account does.
TEST(ControlAccess, ControlCallsWithoutTheKeyAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    QByteArray serverKey;
    QByteArray sentKey;
    int status;
  };
  // The wrong keys are near misses: "the-kez" has the right length and differs in its last letter,
  // "the-ke" is one letter short. A comparison that stopped early would let one of them through.
  const Case cases[] = {
      {"control off", {}, {}, 404},
      {"control off, a key sent anyway", {}, "guess", 404},
      {"no key sent", "the-key", {}, 403},
      {"a wrong key", "the-key", "the-kez", 403},
      {"a prefix of the key", "the-key", "the-ke", 403},
      {"the key", "the-key", "the-key", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevServer::Config config;
    config.defaultToken = "default";
    config.controlKey = c.serverKey;
    DevServer server(config);
    ASSERT_TRUE(server.start());
    HttpClient http;
    // Whether this login succeeds does not matter; it puts "ann-secret" into the request log for
    // the check at the end of the loop.
    http.post(server.apiBaseUrl().resolved(QUrl("login")),
              {{"email", "ann@example.com"}, {"password", "ann-secret"}, {"social_media", "0"}},
              "default");
    // The closing slash matters: without it, resolved() would replace "__control" by "accounts"
    // instead of appending to it.
    const QUrl control = server.baseUrl().resolved(QUrl("__control/"));
    HttpClient::Headers headers;
    // An empty key leaves the header out altogether, which is not the same request as one with an
    // empty header.
    if (!c.sentKey.isEmpty()) headers = {{"X-Control-Key", c.sentKey}};

    const auto seeded =
        http.postRaw(control.resolved(QUrl("accounts")), kSeed, "application/json", headers);
    EXPECT_EQ(seeded.status, c.status) << seeded.body.toStdString();
    // The status alone would not show that a refused call left nothing behind; a live eve-token
    // would.
    EXPECT_EQ(server.isSessionLive("eve-token"), c.status == 200);
    const auto log = http.get(control.resolved(QUrl("requests")), headers);
    EXPECT_EQ(log.status, c.status);
    EXPECT_EQ(log.body.contains("ann-secret"), c.status == 200);
  }
}

TEST(ControlAccess, TheProgramWritesAPrivateKeyFileOnlyWhenAsked) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString keyFile = dir.filePath("control.key");
  HttpClient http;
  const auto seed = [&](const QUrl& base, const QByteArray& key) {
    return http
        .postRaw(base.resolved(QUrl("__control/accounts")), kSeed, "application/json",
                 {{"X-Control-Key", key}})
        .status;
  };

  ServerProgram plain;
  const QUrl plainBase = plain.start({});
  ASSERT_TRUE(plainBase.isValid());
  EXPECT_EQ(seed(plainBase, "anything"), 404);
  EXPECT_FALSE(QFile::exists(keyFile));

  ServerProgram controlled;
  const QUrl base = controlled.start({"--control-key-file", keyFile});
  ASSERT_TRUE(base.isValid());
  QFile file(keyFile);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Qt reports the rights of the current user beside those of the owner. The test owns the file,
  // so mode 0600 shows up as both pairs.
  EXPECT_EQ(file.permissions(),  // the owner's bits and nobody else's
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                QFileDevice::WriteUser);
  const QByteArray key = file.readAll().trimmed();
  EXPECT_GE(key.size(), 32);
  EXPECT_EQ(seed(base, key.left(key.size() - 1) + "x"), 403);
  EXPECT_EQ(seed(base, key), 200);
  EXPECT_TRUE(controlled.stop());
}

}  // namespace
