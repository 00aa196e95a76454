/*
 * Opens live chat windows on a real web page and checks what the page gets from the application
 * and what comes back from it. Most tests store a user, make the controller, show its window and
 * wait for window.chatUser, then read the page's state by script. The order counts, since the
 * controller takes the user's details when it is made.
 */
#include "PageTesting.h"
#include "common/PreferenceKeys.h"
#include "pages/LiveChat.h"
#include "platform/UserDefaults.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

class LiveChatFixture : public ::testing::Test {
 protected:
  // Opens a new live chat window for the stored user and waits until the page has the user.
  std::shared_ptr<LiveChat> openChat() {
    auto chat = std::make_shared<LiveChat>(QStringLiteral("LiveChat"));
    chat->window()->orderFront();
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a timeout
    // the caller still gets the chat and goes on.
    EXPECT_TRUE(waitForPage(chat->webView, "window.chatUser"));
    return chat;
  }
  // What the page received: e-mail, name, and whether anything but loadURL ran.
  QJsonArray received(LiveChat& chat) {
    // The page packs the four values into one JSON string, so quotes, line breaks and control
    // characters come back unchanged. If the script gives no result, parsing fails and the array
    // is empty.
    const QString json = evaluate(chat.webView,
                                  "JSON.stringify([chatUser.email, chatUser.name, "
                                  "typeof window.injected, document.getElementById('user-name')"
                                  ".textContent])")
                             .toString();
    return QJsonDocument::fromJson(json.toUtf8()).array();
  }
  void storeUser(const QString& email, const QString& name) {
    defaults().setObject(PreferenceKey::userEmail, email);
    defaults().setObject(PreferenceKey::userName, name);
  }
  static platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

  AppHarness app;
};

TEST_F(LiveChatFixture, thePageReceivesTheUsersDetailsAsTheyAreAndNothingElseRuns) {
  // Each name would break a script that was pasted together carelessly. For the fourth, escaping
  // just the quote turns \" into \\", an escaped backslash followed by a quote that ends the
  // string.
  const QStringList names = {
      QStringLiteral("Zoë O'Brien \\ the \\\\ second"),
      QStringLiteral("\"); window.injected = 1; //"),
      QStringLiteral("'); window.injected = 1; //"),
      QStringLiteral("\\\"); window.injected = 1; //"),
      QStringLiteral("two\nlines\r\ttab\u2028separator\u0001"),
      QStringLiteral("</script><b onclick=x>bold</b> 😀"),
  };
  for (const QString& name : names) {
    const QString email = QStringLiteral("o'brien+\\\"x\"@example.com");
    storeUser(email, name);
    auto chat = openChat();
    const QJsonArray page = received(*chat);
    ASSERT_EQ(page.size(), 4) << name.toStdString();
    EXPECT_EQ(page[0].toString(), email);
    EXPECT_EQ(page[1].toString(), name);
    EXPECT_EQ(page[2].toString(), QStringLiteral("undefined")) << name.toStdString();
    // Holds if the page inserts the name as text. Inserted as markup, the last name would lose its
    // tags and read "bold 😀".
    EXPECT_EQ(page[3].toString(), name);
    chat->close();
  }
}

TEST_F(LiveChatFixture, withNoUserStoredThePageGetsAnEmptyAddressAndEmptyUser) {
  auto chat = openChat();
  const QJsonArray page = received(*chat);
  EXPECT_EQ(page[0].toString(), QString());
  EXPECT_EQ(page[1].toString(), QStringLiteral("Empty User"));
}

TEST_F(LiveChatFixture, theDetailsAreTakenWhenTheControllerIsMade) {
  storeUser("first@example.com", "First");
  auto chat = std::make_shared<LiveChat>(QStringLiteral("LiveChat"));
  // Stored between making the controller and showing it, so details read at load time would give
  // "Second".
  storeUser("second@example.com", "Second");
  chat->window()->orderFront();
  ASSERT_TRUE(waitForPage(chat->webView, "window.chatUser"));
  EXPECT_EQ(received(*chat)[1].toString(), QStringLiteral("First"));
}

TEST_F(LiveChatFixture, textMessagesToTestArePrintedAndOthersAreNot) {
  ::testing::internal::CaptureStdout();
  auto chat = openChat();
  // The page says so itself once it has the user's details.
  ASSERT_TRUE(waitUntil([&] {
    return evaluate(chat->webView, "document.body.classList.contains('ready')").toBool();
  }));
  evaluate(chat->webView,
           "var h = window.webkit.messageHandlers.test;"
           "h.postMessage(4242); h.postMessage(true); h.postMessage({text: 'in a map'});"
           "h.postMessage('typed \\'as\\' sent\\\\');");
  // An ignored message gives no sign to wait for, so the test allows a fixed time for unwanted
  // output to appear.
  QTest::qWait(1500);
  const QString out = QString::fromStdString(::testing::internal::GetCapturedStdout());
  // Only the texts, each on a line of its own, as they were sent.
  EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts),
            (QStringList{QStringLiteral("Live chat opened"), QStringLiteral("typed 'as' sent\\")}))
      << out.toStdString();
}

TEST_F(LiveChatFixture, showingTheWindowAgainKeepsThePageWithoutLoadingItAgain) {
  storeUser("a@example.com", "A");
  auto chat = std::make_shared<LiveChat>(QStringLiteral("LiveChat"));
  platform::Window* window = chat->window();
  int starts = 0;
  // Connected before the window is shown, so the first navigation is counted too.
  QObject::connect(chat->webView, &platform::WebView::didStartNavigation, [&] { ++starts; });
  window->orderFront();
  ASSERT_TRUE(waitForLoads(chat->webView));
  ASSERT_TRUE(waitForPage(chat->webView, "window.chatUser"));
  // Lives in the page's window object, so a reload would wipe it.
  evaluate(chat->webView, "window.marker = 'kept'");

  window->close();
  EXPECT_FALSE(window->isVisible());
  chat->window()->orderFront();
  QTest::qWait(1000);
  EXPECT_EQ(chat->window(), window);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(finishedLoads(chat->webView), 1);
  EXPECT_EQ(evaluate(chat->webView, "window.marker").toString(), QStringLiteral("kept"));
  EXPECT_EQ(chat->url.scheme(), QStringLiteral("qrc"));
  EXPECT_EQ(chat->webView->url(), chat->url);
}

}  // namespace
