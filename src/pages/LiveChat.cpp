/*
 * Hands the user's name and e-mail to a local page by injecting a script that calls the page's
 * loadURL function. The constructor reads both values, loadWindow makes the web view, and
 * windowDidLoad builds the script and loads the page. Preferences changed after construction
 * therefore do not reach this window.
 */
#include "pages/LiveChat.h"

#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "pages/WebPageWindow.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

QString javaScriptStringLiteral(const QString& text) {
  QString literal;
  literal.reserve(text.size() + 2);
  literal += u'"';
  for (const QChar c : text) {
    const char16_t unit = c.unicode();
    if (unit == u'"' || unit == u'\\' || unit == u'\'') {
      literal += u'\\';
      literal += c;
    } else if (unit >= 0x20 && unit < 0x7f) {
      literal += c;
    } else {
      // Everything else by its UTF-16 code unit: line breaks, control characters, the line
      // separators JavaScript ends lines at, and unpaired surrogates all read back unchanged.
      literal += QStringLiteral("\\u%1").arg(static_cast<int>(unit), 4, 16, QChar(u'0'));
    }
  }
  literal += u'"';
  return literal;
}

LiveChat::LiveChat(const QString& windowNibName) : platform::WindowController(windowNibName) {
  const QString page =
      platform::Bundle::main().pathForResource(QStringLiteral("Index"), QStringLiteral("html"));
  if (!page.isEmpty()) url = platform::fileURLWithPath(page);
  const auto& defaults = platform::UserDefaults::standard();
  // The fallback applies only when the lookup gives no value; a stored empty name stays empty.
  username = defaults.stringForKey(PreferenceKey::userName).value_or(QStringLiteral("Empty User"));
  userEmail = defaults.stringForKey(PreferenceKey::userEmail).value_or(QString());
}

void LiveChat::loadWindow() {
  platform::WebView* view = nullptr;
  platform::Window* window = makeWebPageWindow(QSize(640, 560), &view);
  window->setTitle(QStringLiteral("TREVLIN"));
  webView = view;
  setWindow(window);
}

void LiveChat::windowDidLoad() {
  // Both arguments go into one arg call, so a "%2" inside the e-mail is not taken for a
  // placeholder. An empty e-mail and the name Ann give loadURL("", "Ann");
  js = QStringLiteral("loadURL(%1, %2);")
           .arg(javaScriptStringLiteral(userEmail), javaScriptStringLiteral(username));
  if (!webView) return;
  // The handler and the user script are registered before the load starts, so that the page finds
  // both in place.
  webView->addScriptMessageHandler(this, QStringLiteral("test"),
                                   [this](const platform::ScriptMessage& message) {
                                     userContentControllerDidReceiveScriptMessage(message);
                                   });
  webView->addUserScript({js, platform::UserScript::InjectionTime::atDocumentEnd, false});
  if (!url.isEmpty()) webView->loadFileURL(url, url);
}

void LiveChat::userContentControllerDidReceiveScriptMessage(
    const platform::ScriptMessage& message) {
  if (message.name != u"test" || message.body.typeId() != QMetaType::QString) return;
  diagnostics::line(message.body.toString());
}
