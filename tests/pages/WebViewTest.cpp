/*
 * Exercises the web view alone, with small pages written to a temporary folder: which local files
 * a page may read, how script messages and user scripts travel, and how a slow load ends. The
 * probing page tries to load images and notes each outcome in window.seen, which the tests read
 * back by evaluating script in the view. Finished loads are counted as a running total, so each
 * load of a probing page is followed by exactly one call of probed().
 */
#include "DevServer.h"
#include "PageTesting.h"
#include "platform/WebView.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Creates missing parent folders, so "sub/dot.svg" needs no preparation. The file is closed, and
// its content flushed, when the function returns; a page can be loaded right after. A failed
// ASSERT leaves only this function: the calling test is marked as failed but goes on.
void write(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(content);
}

// A page that tries to show two images beside it and notes which ones it could read.
const QByteArray imagesPage =
    "<!DOCTYPE html><html><body><script>\n"
    "window.seen = {};\n"
    "function probe(name) {\n"
    "  var image = new Image();\n"
    "  image.onload = function () { window.seen[name] = 'read'; };\n"
    "  image.onerror = function () { window.seen[name] = 'refused'; };\n"
    "  image.src = name;\n"
    "}\n"
    "probe('dot.svg'); probe('sub/dot.svg');\n"
    "</script></body></html>\n";
// An SVG shown as an image needs its namespace. Without it the image would fail to load even where
// access is granted, and "refused" would no longer speak about access.
const QByteArray dot =
    "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' "
    "height='4'/></svg>";

class WebViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    write(dir.filePath("page.html"), imagesPage);
    write(dir.filePath("dot.svg"), dot);
    write(dir.filePath("sub/dot.svg"), dot);
    view.resize(400, 300);
    view.show();
  }
  // Gives "read", "refused" or, while the probe has not answered, an empty text, so a missing
  // answer cannot pass for a refusal.
  QString seen(const char* name) {
    return evaluate(&view, QStringLiteral("window.seen['%1'] || ''").arg(QLatin1String(name)))
        .toString();
  }
  // Waits for the next load to finish and its probes to answer.
  bool probed(int probes = 2) {
    // The total rises by one with each call: the first waits for one finished load, the second for
    // two, so an earlier load cannot satisfy a later wait. The second condition then waits until
    // every expected probe has left its entry.
    return waitForLoads(&view, ++loads) &&
           waitForPage(
               &view,
               QStringLiteral("window.seen && Object.keys(window.seen).length == %1").arg(probes));
  }
  // Finished loads expected so far, counted from the finishedLoads() call at the start of a test.
  int loads = 0;

  // Declared before the view, so the folder is removed only after the view is gone.
  QTemporaryDir dir;
  platform::WebView view;
};

TEST_F(WebViewFixture, aLocalFileReadsWhatItsReadAccessNamesAndNothingElse) {
  ASSERT_TRUE(view.hasEngine());
  // Starts the count before the first load, which keeps it in step with the fixture's own total.
  finishedLoads(&view);
  const QUrl page = QUrl::fromLocalFile(dir.filePath("page.html"));

  // Access to the file itself: neither image can be read.
  view.loadFileURL(page, page);
  ASSERT_TRUE(probed());
  EXPECT_EQ(seen("dot.svg"), "refused");
  EXPECT_EQ(seen("sub/dot.svg"), "refused");

  // Access to the sub-folder only.
  view.loadFileURL(page, QUrl::fromLocalFile(dir.filePath("sub") + '/'));
  ASSERT_TRUE(probed());
  EXPECT_EQ(seen("dot.svg"), "refused");
  // The folder does not hold the page, so the access narrows to the page itself.
  EXPECT_EQ(seen("sub/dot.svg"), "refused");

  // Access to the page's folder.
  view.loadFileURL(page, QUrl::fromLocalFile(dir.path() + '/'));
  ASSERT_TRUE(probed());
  EXPECT_EQ(seen("dot.svg"), "read");
  EXPECT_EQ(seen("sub/dot.svg"), "read");

  // A request for a local file reads only that file.
  view.load({page});
  ASSERT_TRUE(probed());
  EXPECT_EQ(seen("dot.svg"), "refused");
}

TEST_F(WebViewFixture, aSymbolicLinkInTheGrantedFolderReadsNothingOutsideIt) {
  ASSERT_TRUE(view.hasEngine());
  finishedLoads(&view);
  // A separate temporary folder, not below the granted one. The two links that follow are two ways
  // out of the grant: through a linked folder and through a linked file.
  QTemporaryDir outside;
  write(outside.filePath("dot.svg"), dot);
  ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("out")));
  ASSERT_TRUE(QFile::link(outside.filePath("dot.svg"), dir.filePath("linked.svg")));
  // An inner link that stays inside the folder still reads.
  ASSERT_TRUE(QFile::link(dir.filePath("sub"), dir.filePath("inner")));
  QByteArray page = imagesPage;
  // The replaced text must match the probe line of imagesPage exactly. If that line changes,
  // nothing is replaced, the page makes its two usual probes and the wait for three runs out.
  page.replace("probe('dot.svg'); probe('sub/dot.svg');",
               "probe('inner/dot.svg'); probe('out/dot.svg'); probe('linked.svg');");
  write(dir.filePath("links.html"), page);

  view.loadFileURL(QUrl::fromLocalFile(dir.filePath("links.html")),
                   QUrl::fromLocalFile(dir.path() + '/'));
  ASSERT_TRUE(probed(3));
  // The link ends in "sub", inside the grant: what counts is where a link leads, not that it is a
  // link.
  EXPECT_EQ(seen("inner/dot.svg"), "read");
  EXPECT_EQ(seen("out/dot.svg"), "refused");
  EXPECT_EQ(seen("linked.svg"), "refused");
}

TEST_F(WebViewFixture, messagesReachTheHandlerOfTheirNameWithTheirBodies) {
  QList<platform::ScriptMessage> messages;
  QObject owner;
  view.addScriptMessageHandler(
      &owner, "test", [&](const platform::ScriptMessage& message) { messages.append(message); });
  // Posted while the page is still parsing, before the bridge to the view is up.
  write(dir.filePath("post.html"),
        "<!DOCTYPE html><html><body><script>\n"
        "var handlers = window.webkit.messageHandlers;\n"
        "handlers.test.postMessage('first');\n"
        "handlers.test.postMessage(42);\n"
        "handlers.test.postMessage({a: [1, 'b']});\n"
        "window.others = typeof handlers.other;\n"
        "handlers.test.postMessage('last');\n"
        "</script></body></html>\n");
  const QUrl page = QUrl::fromLocalFile(dir.filePath("post.html"));
  view.loadFileURL(page, page);
  // Four messages are posted to "test"; the list keeps their order of arrival, which the checks by
  // index rely on.
  ASSERT_TRUE(waitUntil([&] { return messages.size() == 4; }, 15000)) << messages.size();
  EXPECT_EQ(messages[0].name, "test");
  EXPECT_EQ(messages[0].body, QVariant(QStringLiteral("first")));
  // JavaScript numbers are floating point, so 42 arrives as a double, and the 1 inside the array
  // below as 1.0.
  EXPECT_EQ(messages[1].body.typeId(), QMetaType::Double);
  EXPECT_EQ(messages[1].body.toDouble(), 42.0);
  EXPECT_EQ(messages[2].body.toMap().value("a").toList(), (QVariantList{1.0, QStringLiteral("b")}));
  EXPECT_EQ(messages[3].body, QVariant(QStringLiteral("last")));
  // A name without a handler is simply undefined to the page.
  EXPECT_EQ(evaluate(&view, "window.others").toString(), "undefined");
  // The page cannot replace the handlers.
  evaluate(&view,
           "try { window.webkit = null; } catch (e) {} window.webkit.messageHandlers.test"
           ".postMessage('still here')");
  // The assignment in the page may throw or be ignored, and the catch covers both. Either way the
  // fifth message must still arrive through the original handler.
  ASSERT_TRUE(waitUntil([&] { return messages.size() == 5; }));
  EXPECT_EQ(messages[4].body, QVariant(QStringLiteral("still here")));
}

TEST_F(WebViewFixture, userScriptsRunAtTheEndOfEveryFrameOrOfTheMainFrameOnly) {
  QString error;
  DevServer::Config config;
  config.pagesDir = dir.path();
  DevServer server(config);
  ASSERT_TRUE(server.start(&error)) << error.toStdString();
  // The inner frame comes from the same server, so it shares the main page's origin and the script
  // evaluated below may look into its document.
  write(dir.filePath("livechat/index.html"),
        "<!DOCTYPE html><html><body><p id=p>main</p><iframe src='frame.html'></iframe>"
        "<script>window.parsed = !!document.getElementById('p');</script></body></html>");
  write(dir.filePath("livechat/frame.html"), "<!DOCTYPE html><html><body>frame</body></html>");
  // With false as last argument the script runs in the inner frame too. That frame never sets
  // window.parsed and gets "false", a non-empty text, which still ends the wait below.
  view.addUserScript({"(document.body.dataset.every = String(!!window.parsed))",
                      platform::UserScript::InjectionTime::atDocumentEnd, false});
  // With true the script is kept to the main frame, so the inner frame ends up without this entry.
  view.addUserScript({"(document.body.dataset.main = 'yes')",
                      platform::UserScript::InjectionTime::atDocumentEnd, true});
  view.load({server.baseUrl().resolved(QUrl("/livechat/"))});
  ASSERT_TRUE(waitForPage(&view,
                          "frames[0] && frames[0].document.body && "
                          "frames[0].document.body.dataset.every"));
  // At the end of the document: the page's own script had run.
  EXPECT_EQ(evaluate(&view, "document.body.dataset.every").toString(), "true");
  EXPECT_EQ(evaluate(&view, "document.body.dataset.main").toString(), "yes");
  EXPECT_EQ(evaluate(&view, "frames[0].document.body.dataset.main || 'none'").toString(), "none");
}

TEST_F(WebViewFixture, aLoadThatDoesNotFinishInTimeIsStopped) {
  QString error;
  DevServer server;
  ASSERT_TRUE(server.start(&error)) << error.toStdString();
  // The reply is held back for 8 seconds while the load may take 1 and the wait below 6. A load
  // that ends within the wait was therefore ended by its time limit, not by the reply.
  server.queueReply("/livechat/",
                    DevServer::Reply::raw(200, "<p>late</p>", "text/html").delayed(8000));
  QElapsedTimer clock;
  clock.start();
  view.load({server.baseUrl().resolved(QUrl("/livechat/")), 1.0});
  EXPECT_TRUE(view.isLoading());
  // A load that is stopped counts as finished too, so the usual wait works for it.
  ASSERT_TRUE(waitForLoads(&view, 1, 6000));
  EXPECT_FALSE(view.isLoading());
  // The limit is 1000 ms; the lower bound leaves 100 ms of slack for the timing.
  EXPECT_GE(clock.elapsed(), 900);
  EXPECT_LT(clock.elapsed(), 6000);
  EXPECT_EQ(server.requestsTo("/livechat/").size(), 1u);
}

}  // namespace
