/*
 * Checks the public pages and the server program as a whole. The pages are fetched first from the
 * built-in set and then from a temporary directory named in the config, including attempts to
 * climb out of it. The program tests run the server binary and look at its printed address, its
 * replies and its exit.
 */
#include "ServerFixture.h"
#include "ServerProgram.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Creates the parent folders first, since opening a file does not. A failed ASSERT leaves only
// this helper, and the caller carries on.
void writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

class BuiltInPagesTest : public ServerFixture {};

TEST_F(BuiltInPagesTest, TheThreePagesAnswerInEnglishAndFrench) {
  for (const char* path : {"livechat/", "politique-de-confidentialite/",
                           "conditions-dutilisation/"}) {
    SCOPED_TRACE(path);
    const auto page = http.get(server->baseUrl().resolved(QUrl(path)));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.header("Content-Type").startsWith("text/html"));
    EXPECT_TRUE(page.body.contains("lang=\"en\"") && page.body.contains("lang=\"fr\""));
  }
  EXPECT_EQ(http.get(server->baseUrl().resolved(QUrl("elsewhere/"))).status, 404);
  // The built-in set holds nothing beneath a page, so a file under a known page is as unknown as a
  // wrong path.
  EXPECT_EQ(http.get(server->baseUrl().resolved(QUrl("livechat/app.js"))).status, 404);
}

class PagesDirectoryTest : public ServerFixture {
protected:
  // The tree is complete before the base SetUp() runs, so nothing started there can meet a
  // half-filled directory.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("pages/livechat/index.html"), "<p>chat</p>");
    writeFile(dir.filePath("pages/livechat/chat.js"), "function loadURL(e, n) {}");
    writeFile(dir.filePath("pages/conditions-dutilisation/index.html"), "<p>terms</p>");
    // Lies beside "pages", not in it: the link and the climbing paths below aim at this file.
    writeFile(dir.filePath("secret.txt"), "secret");
    ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), dir.filePath("pages/livechat/link.txt")));
    ServerFixture::SetUp();
  }

  DevServer::Config config() const override {
    DevServer::Config config = ServerFixture::config();
    config.pagesDir = dir.filePath("pages");
    return config;
  }

  // Removed along with the fixture object, hence after TearDown().
  QTemporaryDir dir;
};

TEST_F(PagesDirectoryTest, FilesAreServedFromTheDirectoryAndNothingOutsideIt) {
  const auto page = [&](const char* path) {
    return http.get(server->baseUrl().resolved(QUrl(path)));
  };
  EXPECT_EQ(page("livechat/").body, "<p>chat</p>");
  // The address must work without its closing slash too.
  EXPECT_EQ(page("livechat").body, "<p>chat</p>");
  const auto script = page("livechat/chat.js");
  EXPECT_EQ(script.body, "function loadURL(e, n) {}");
  EXPECT_TRUE(script.header("Content-Type").startsWith("text/javascript"));
  EXPECT_EQ(page("conditions-dutilisation/").body, "<p>terms</p>");
  // No index was written for this page, and the built-in one does not step in once a directory is
  // set.
  EXPECT_EQ(page("politique-de-confidentialite/").status, 404);
  EXPECT_EQ(page("livechat/link.txt").status, 404) << "a link out of the directory";

  // Sent over a raw socket because a URL class may resolve the dots before sending. From
  // pages/livechat two steps up reach the folder of secret.txt; the second target does the same
  // with encoded dots.
  for (const char* target : {"/livechat/../../secret.txt", "/livechat/%2e%2e/%2E%2E/secret.txt"}) {
    SCOPED_TRACE(target);
    // "Connection: close" makes the server end the connection, so the read stops then rather than
    // at its time limit.
    const RawExchange raw =
        rawExchange(server->port(), QByteArray("GET ") + target +
                                        " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(raw.received.startsWith("HTTP/1.1 404 ")) << raw.received.toStdString();
    // The requested name holds the word "secret" as well and an error page may quote it, so only
    // the word at a line's or the reply's end counts as the file's content.
    EXPECT_FALSE(raw.received.contains("secret\n") || raw.received.endsWith("secret"));
  }
}

TEST(DevServerProgram, PrintsItsAddressServesAndStopsOnSigterm) {
  ServerProgram program;
  const QUrl base = program.start({});
  ASSERT_TRUE(base.isValid());
  EXPECT_EQ(base.host(), "127.0.0.1");
  EXPECT_EQ(base.path(), "/");

  HttpClient http;
  const auto sync = http.post(base.resolved(QUrl("api/v3/sync-url")),
                              {{"platform_unique_id", "U"}}, ServerProgram::kDefaultToken);
  EXPECT_EQ(sync.status, 200);
  EXPECT_EQ(http.get(base.resolved(QUrl("livechat/"))).status, 200);
  EXPECT_TRUE(program.stop());
}

TEST(DevServerProgram, RefusesToStartWithoutADefaultToken) {
  // Run by hand rather than through ServerProgram, since this start is meant to fail and yields no
  // address.
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Removed from a copy of the environment, so a value set in the developer's shell cannot hide
  // the refusal.
  environment.remove("TREVLIN_DEFAULT_API_TOKEN");
  program.setProcessEnvironment(environment);
  program.start(TREVLIN_DEVSERVER_BIN, {});
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitCode(), 2);
  EXPECT_TRUE(program.readAllStandardError().contains("TREVLIN_DEFAULT_API_TOKEN"));
}

}  // namespace
