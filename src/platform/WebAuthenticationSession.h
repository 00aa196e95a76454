#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

class WebView;
class Window;

// A sign-in page shown in a web view window until the page sends the browser to the session's
// callback. The callback is a loopback address that stands for "<scheme>://<host>": the page is
// sent there, and the session hands back "<scheme>://<host>" with the query and fragment of
// the address reached. The session keeps itself alive until its completion has run; closing
// its window cancels it.
class WebAuthenticationSession : public QObject {
  Q_OBJECT

 public:
  using CompletionHandler =
      std::function<void(std::optional<QUrl> callbackURL, std::optional<QString> error)>;

  WebAuthenticationSession(QUrl url, QString callbackURLScheme, CompletionHandler completion);
  ~WebAuthenticationSession() override;

  // The window the session's window is shown over.
  std::function<QWidget*()> presentationContextProvider;
  // Whether the page should share no cookies or site data with the user's browser. The web
  // views' profile is kept in memory only (never on disk), so this holds either way; it is
  // shared with the program's other web views while the program runs.
  bool prefersEphemeralWebBrowserSession = false;

  // The loopback redirect address that stands for "<scheme>://<host>".
  static QUrl redirectURI(const QString& callbackURLScheme, const QString& host);

  bool start();
  void cancel();

  // Hands an address the page reached to the session: when it is the callback, the session
  // completes with it. Returns whether it was the callback.
  bool pageReached(const QUrl& address);

 private:
  void complete(std::optional<QUrl> url, std::optional<QString> error);

  QUrl url_;
  QString scheme_;
  CompletionHandler completion_;
  QPointer<Window> window_;
  QPointer<WebView> webView_;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace platform
