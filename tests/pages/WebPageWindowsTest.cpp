/*
 * Opens the FAQ, privacy and terms windows against a local server and checks which page each one
 * shows, how the page fills its window and which requests reach the server. SetUp starts the
 * server first, then names its addresses in environment variables and reloads the settings; the
 * windows are built after that. The flag showBlockPage outlives a window and a test, so the tests
 * that raise it put it back to false, which the search test relies on.
 */
#include "DevServer.h"
#include "PageTesting.h"
#include "common/Configuration.h"
#include "pages/FAQWC.h"
#include "pages/PrivacyWC.h"
#include "pages/TermsWC.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// The outside pages come from the local server, as the settings name them.
class WebPages : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    setSite(server.baseUrl().toString(QUrl::StripTrailingSlash));
  }
  void setSite(const QString& site) {
    // Both addresses are built on the server's base URL, so the server must be running by now. The
    // variables also have to be set before the reload below, or the windows would work with the
    // previous settings.
    qputenv("TREVLIN_LIVE_CHAT_URL", server.baseUrl().resolved(QUrl("/livechat/")).toEncoded());
    qputenv("TREVLIN_WEB_SITE_URL", site.toUtf8());
    Configuration::reload();
  }
  QString title(platform::WebView* view) { return evaluate(view, "document.title").toString(); }

  // Members are destroyed in reverse order, so the harness outlives the server.
  AppHarness app;
  DevServer server;
};

TEST_F(WebPages, theFAQWindowShowsTheLiveChatPageOrTheBlockPageByTheFlagAtItsLoading) {
  showBlockPage = false;
  auto chat = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
  // The address is chosen while the window loads, not when the controller is built, so it is still
  // empty here.
  EXPECT_TRUE(chat->faqPageURL.isEmpty());
  chat->showWindow();
  ASSERT_TRUE(waitForLoads(chat->webView));
  EXPECT_EQ(chat->faqPageURL, server.baseUrl().resolved(QUrl("/livechat/")));
  EXPECT_EQ(title(chat->webView), QStringLiteral("Live chat"));
  EXPECT_EQ(server.requestsTo("/livechat/").size(), 1u);

  // A blocked application was quit while the chat was open.
  showBlockPage = true;
  // A second controller is needed to see the raised flag: the first one made its choice when it
  // loaded.
  auto block = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
  block->showWindow();
  ASSERT_TRUE(waitForLoads(block->webView));
  EXPECT_EQ(block->faqPageURL, QUrl("qrc:/Resources/tl_blockpage.html"));
  EXPECT_TRUE(title(block->webView).contains(u"Application blocked"))
      << title(block->webView).toStdString();

  // Showing the open chat again while the flag is raised must neither switch it to the block page
  // nor reload it. The pause gives an unwanted second load time to finish and be counted.
  chat->showWindow();
  QTest::qWait(300);
  EXPECT_EQ(chat->webView->url(), server.baseUrl().resolved(QUrl("/livechat/")));
  EXPECT_EQ(finishedLoads(chat->webView), 1);

  // The sidebar's FAQ option after a block page: the flag is cleared, the chat comes back.
  showBlockPage = false;
  auto again = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
  again->showWindow();
  ASSERT_TRUE(waitForLoads(again->webView));
  EXPECT_EQ(title(again->webView), QStringLiteral("Live chat"));
}

TEST_F(WebPages, thePageTakesAllTheRoomUnderTheSearchBar) {
  for (const bool blockPage : {false, true}) {
    SCOPED_TRACE(blockPage ? "block page" : "live chat");
    showBlockPage = blockPage;
    auto faq = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
    faq->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(faq->window()));
    const QWidget* bar = faq->search->parentWidget();
    const QRect page = faq->webView->geometry();
    // The bar may be at most 24 taller than the field it holds, so spare height has to go to the
    // page.
    EXPECT_LE(bar->height(), faq->search->height() + 24);
    // QRect::bottom() is top + height - 1. A bar at 0 with height 40 has its bottom at 39, so the
    // page must start at 40, with no gap and no overlap.
    EXPECT_EQ(page.top(), bar->geometry().bottom() + 1);
    EXPECT_EQ(page.bottom(), faq->window()->rect().bottom());
    EXPECT_EQ(page.width(), faq->window()->width());
  }
  showBlockPage = false;
}

TEST_F(WebPages, searchingPrintsTheTextAndLeavesThePageAlone) {
  auto faq = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
  faq->showWindow();
  ASSERT_TRUE(waitForLoads(faq->webView));
  ASSERT_NE(faq->search, nullptr);
  ASSERT_NE(faq->search->findChild<QWidget*>("searchFieldLayer"), nullptr);
  // The layer leaves 2 free at the left, top and right and 3 at the bottom: in a field of 200 by
  // 30 it measures 196 by 25.
  EXPECT_EQ(faq->search->findChild<QWidget*>("searchFieldLayer")->geometry(),
            QRect(2, 2, faq->search->width() - 4, faq->search->height() - 5));

  ::testing::internal::CaptureStdout();
  // Capturing starts only after the page has loaded, so nothing printed during the opening is
  // compared. The exact match below also shows that single keystrokes print nothing before Return.
  QTest::keyClicks(faq->search, QStringLiteral("how do I unblock"));
  QTest::keyClick(faq->search, Qt::Key_Return);
  QTest::qWait(500);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "how do I unblock\n");
  EXPECT_EQ(finishedLoads(faq->webView), 1);
  EXPECT_EQ(server.requestsTo("/livechat/").size(), 1u);
}

TEST_F(WebPages, termsAndPrivacyShowTheWebSitesPagesInWindowsTitledTrevlin) {
  // The site's address may end with "/": the path is not doubled.
  setSite(server.baseUrl().toString());
  // Unlike the FAQ window, these two hold their address as soon as they are built, so the site
  // must be set before this line.
  auto privacy = std::make_shared<PrivacyWC>(QStringLiteral("PrivacyWC"));
  auto terms = std::make_shared<TermsWC>(QStringLiteral("TermsWC"));
  EXPECT_EQ(privacy->privacyUrl, server.baseUrl().resolved(QUrl("/politique-de-confidentialite/")));
  EXPECT_EQ(terms->termsUrl, server.baseUrl().resolved(QUrl("/conditions-dutilisation/")));

  privacy->window()->orderFront();
  terms->window()->orderFront();
  finishedLoads(privacy->webView);  // counted from now on, before either can finish
  finishedLoads(terms->webView);
  ASSERT_TRUE(waitForLoads(privacy->webView));
  ASSERT_TRUE(waitForLoads(terms->webView));
  EXPECT_EQ(privacy->window()->title(), QStringLiteral("TREVLIN"));
  EXPECT_EQ(terms->window()->title(), QStringLiteral("TREVLIN"));
  EXPECT_TRUE(title(privacy->webView).startsWith(u"Privacy policy"));
  EXPECT_TRUE(title(terms->webView).startsWith(u"Terms of use"));
  EXPECT_EQ(server.requestsTo("/politique-de-confidentialite/").size(), 1u);
  EXPECT_EQ(server.requestsTo("/conditions-dutilisation/").size(), 1u);
  // The offscreen screen (800 points wide) is too small for the terms rule: its own size,
  // centred.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // On a wider screen the size and position expected below need not hold, so the test stops here.
  ASSERT_LE(screen.width(), 800);
  EXPECT_EQ(terms->window()->geometry().size(), QSize(640, 500));
  // Both centres round the same way: a screen from 0 to 799 has its centre at 399, and so has a
  // window 640 wide placed at 80, from 80 to 719.
  EXPECT_EQ(terms->window()->geometry().center(), screen.center());
}

TEST_F(WebPages, anAddressThatCannotBeFormedLeavesTheWindowWithoutAPage) {
  // A host name cannot contain a space, so no valid address comes out of this text.
  qputenv("TREVLIN_LIVE_CHAT_URL", "http://exa mple.com/%%");
  Configuration::reload();
  showBlockPage = false;
  auto faq = std::make_shared<FAQWC>(QStringLiteral("FAQWC"));
  faq->showWindow();
  QTest::qWait(500);
  EXPECT_TRUE(faq->window()->isVisible());
  EXPECT_TRUE(faq->webView->url().isEmpty());
  EXPECT_EQ(finishedLoads(faq->webView), 0);
}

}  // namespace
