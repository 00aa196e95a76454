#pragma once

#include "platform/WebView.h"
#include "platform/WindowController.h"

#include <QPointer>
#include <QString>
#include <QUrl>

// The live chat window: the local page "Index", told who the user is through its loadURL
// function once the document has loaded. The page's "test" messages are printed.
class LiveChat : public platform::WindowController {
  Q_OBJECT

 public:
  explicit LiveChat(const QString& windowNibName);

  QPointer<platform::WebView> webView;
  // The page "Index" of the bundle; empty when the bundle has none.
  QUrl url;
  // Taken from the preferences when the controller is made.
  QString username;
  QString userEmail;
  // The user script; empty until the window loads.
  QString js;

  // The script message handler.
  void userContentControllerDidReceiveScriptMessage(const platform::ScriptMessage& message);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
};

// The text as a JavaScript string literal (in double quotes) that reads back as the same text:
// quotes, backslashes, line breaks, control and non-ASCII characters are escaped.
QString javaScriptStringLiteral(const QString& text);
