/*
 * Checks that what the server holds survives in its state file, and that a file it cannot read is
 * refused without being altered. The fixture tests run a DevServer inside the test process, with
 * its state in a temporary directory, and restart it or start a second one on the same path. The
 * last test drives the separate server program through its command line, where a fresh start moves
 * the present file aside under a numbered name. In both styles the tests compare the bytes on disk
 * as well as the answers, so a server must have stopped before its file is replaced.
 */
#include "ServerFixture.h"
#include "ServerProgram.h"

#include <QFile>
#include <QTemporaryDir>

using nlohmann::json;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the callers.
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so the bytes replace the whole file. They are flushed when the
// QFile goes out of scope, before a server is started on the path. A failed assertion here leaves
// only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class StateFileTest : public ServerFixture {
 protected:
  // The directory is checked first because config() takes the state path from it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ServerFixture::SetUp();
  }

  DevServer::Config config() const override {
    DevServer::Config config = ServerFixture::config();
    config.stateFile = stateFile();
    return config;
  }

  // Nothing in this class creates the run directory, so the tests also need it to be made on the
  // way to the first write.
  QString stateFile() const { return dir.filePath("run/server-state.json"); }

  // The old server is destroyed before the new one is constructed. Assigning the new one directly
  // would have both alive on the same state file for a moment.
  void restart() {
    server.reset();
    server = std::make_unique<DevServer>(config());
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
  }

  QTemporaryDir dir;
};

TEST_F(StateFileTest, AccountsSessionsPinsAndBlockListOutliveARestart) {
  const QByteArray token = signUp("ann@example.com", "ann-secret");
  ASSERT_EQ(call("setupPin", {{"time", "24"}, {"pin", "123456"}}, token).json()["status"], true);
  ASSERT_EQ(call("blockwesitebyuser", {{"domain", "casino.example"}}, token).json()["status"],
            true);
  // A wrong PIN is tried before the restart; the right one must still be accepted after it.
  ASSERT_EQ(call("checkPin", {{"pin", "000000"}}, token).json()["status"], false);
  // This login ties UUID-A to the account, which lets the sync-url call after the restart find the
  // PIN hours without a token.
  call("login", {{"email", "ann@example.com"},
                 {"password", "ann-secret"},
                 {"social_media", "0"},
                 {"platform_unique_id", "UUID-A"}});
  // Written as the service changes, not only when the server stops.
  EXPECT_TRUE(contents(stateFile()).contains("casino.example"));
  // On Unix, Qt reports the owner's bits a second time as the User flags when the caller owns the
  // file, so this equals mode 0600. The comparison is exact: a single group or other bit fails it.
  EXPECT_EQ(QFile::permissions(stateFile()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadUser | QFileDevice::WriteUser);
  EXPECT_FALSE(contents(stateFile()).contains("ann-secret"));

  restart();
  EXPECT_TRUE(server->isSessionLive(token));
  EXPECT_EQ(server->pinHours("ann@example.com"), 24);
  EXPECT_EQ(server->blockedWebsites("ann@example.com"), QStringList{"casino.example"});
  EXPECT_EQ(call("checkPin", {{"pin", "123456"}}, token).json()["status"], true);
  EXPECT_EQ(
      call("sync-url", {{"platform_unique_id", "UUID-A"}}).json()["data"]["pin_protection"]["time"],
      24);
  // The password is not in the file as text, yet a login with it must still succeed from what was
  // loaded.
  const json login =
      call("login",
           {{"email", "ann@example.com"}, {"password", "ann-secret"}, {"social_media", "0"}})
          .json();
  EXPECT_EQ(login["status"], true) << login.dump();
  // If numbering began again after the load, Bob could receive Ann's identifier and with it her
  // block list.
  signUp("bob@example.com");
  EXPECT_TRUE(server->blockedWebsites("bob@example.com").isEmpty())
      << "a new account gets an identifier of its own";
}

TEST_F(StateFileTest, ADamagedStateFileIsRefusedAndLeftAsItIs) {
  signUp("ann@example.com");
  // Stopped before the file is read and overwritten, so this server's own writes cannot mix with
  // the cases.
  server->stop();
  const QByteArray good = contents(stateFile());
  json wrongType = json::parse(good.toStdString());
  wrongType["accounts"][0]["id"] = "one";
  json missing = json::parse(good.toStdString());
  missing.erase("sessions");
  json later = json::parse(good.toStdString());
  later["format"] = 2;
  json listOfSessions = json::parse(good.toStdString());
  listOfSessions["sessions"] = json::array({1});
  // The first two are not valid JSON, the third is valid but an array instead of an object, and
  // the others are whole objects with one entry changed or removed. Each must be refused, so
  // checking the syntax alone is not enough.
  const QByteArray cases[] = {good.left(good.size() / 2),
                              "",
                              "[]",
                              QByteArray::fromStdString(wrongType.dump()),
                              QByteArray::fromStdString(missing.dump()),
                              QByteArray::fromStdString(later.dump()),
                              QByteArray::fromStdString(listOfSessions.dump())};
  for (const QByteArray& damaged : cases) {
    // The end of the file is enough to tell the cases apart in a failure message.
    SCOPED_TRACE(damaged.right(120).toStdString());
    writeFile(stateFile(), damaged);
    DevServer again(config());
    QString error;
    EXPECT_FALSE(again.start(&error));
    EXPECT_TRUE(error.contains(stateFile())) << error.toStdString();
    EXPECT_TRUE(error.contains("left as it is")) << error.toStdString();
    // Compared byte for byte: a refused start must neither rewrite nor truncate the file.
    EXPECT_EQ(contents(stateFile()), damaged);
  }
}

TEST(StateFileProgram, RefusesADamagedFileUntilStartedFreshAndKeepsEveryOldOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString state = dir.filePath("server-state.json");
  writeFile(state, "{ damaged");

  ServerProgram refused;
  EXPECT_FALSE(refused.start({"--state", state}).isValid());
  // The result is ignored because it is also false when the process has already ended; the state
  // checked next decides.
  refused.process.waitForFinished(5000);
  ASSERT_EQ(refused.process.state(), QProcess::NotRunning);
  EXPECT_EQ(refused.process.exitCode(), 1);
  const QByteArray message = refused.process.readAllStandardError();
  EXPECT_TRUE(message.contains(state.toUtf8()) && message.contains("--fresh"))
      << message.toStdString();
  EXPECT_EQ(contents(state), "{ damaged");

  // A copy kept before, and one with a number of its own, stay as they are.
  writeFile(state + ".old", "earlier");
  // With .old and .old.7 present the damaged file must go to .old.8, one above the highest number,
  // and not to the free .old.1.
  writeFile(state + ".old.7", "seventh");
  ServerProgram fresh;
  const QUrl base = fresh.start({"--state", state, "--fresh"});
  ASSERT_TRUE(base.isValid()) << fresh.process.readAllStandardError().toStdString();
  EXPECT_EQ(contents(state + ".old.8"), "{ damaged");
  EXPECT_EQ(contents(state + ".old"), "earlier");
  EXPECT_EQ(contents(state + ".old.7"), "seventh");
  HttpClient http;
  const json signup = http.post(base.resolved(QUrl("api/v3/signup")),
                                {{"email", "cat@example.com"},
                                 {"password", "cat-secret"},
                                 {"social_media", "0"},
                                 {"device_name", "Mac"}},
                                ServerProgram::kDefaultToken)
                          .json();
  EXPECT_EQ(signup["status"], true) << signup.dump();
  EXPECT_TRUE(fresh.stop());
  EXPECT_TRUE(contents(state).contains("cat@example.com"));

  // Started afresh again, the account is kept too, beside the damaged file.
  ServerProgram again;
  // Here --fresh meets a sound file and still sets it aside, as .old.9, so the new state starts
  // without the account.
  ASSERT_TRUE(again.start({"--state", state, "--fresh"}).isValid());
  EXPECT_TRUE(again.stop());
  EXPECT_TRUE(contents(state + ".old.9").contains("cat@example.com"));
  EXPECT_EQ(contents(state + ".old.8"), "{ damaged");
  EXPECT_FALSE(contents(state).contains("cat@example.com"));
}

}  // namespace
