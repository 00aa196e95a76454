/*
 * Runs a web sign-in and returns its result through a loopback redirect. start() opens a window
 * with a web view, whose navigation signals feed the current address to pageReached(), which
 * recognises the callback and rebuilds the custom-scheme address. The callback, cancel() and
 * closing the window all end in complete(), where done_ lets the first one win.
 */
#include "platform/WebAuthenticationSession.h"

#include "platform/SocketConnection.h"
#include "platform/SocketListener.h"
#include "platform/WebView.h"
#include "platform/Window.h"

#include <QLayout>

namespace platform {

namespace {

constexpr auto callbackPrefix = "/callback/";

// The loopback listener that the sign-in pages are sent back to. It only answers with a short
// page, once the request's first line has arrived: the session reads the address the web view
// reached, fragment included, which the browser never sends to a server. Nothing the browser
// sends is kept.
class CallbackListener : public SocketListener {
 public:
  CallbackListener() : SocketListener([this](int descriptor) { answer(descriptor); }) {
    listenLoopback();
  }

 private:
  void answer(int descriptor) {
    auto* connection = new SocketConnection(descriptor, this);
    connection->received = [connection](QByteArrayView data) {
      if (!data.contains('\n')) return;
      const QByteArray page = "<html><body>You can close this window.</body></html>";
      connection->finish(
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
          "Content-Length: " +
          QByteArray::number(page.size()) + "\r\n\r\n" + page);
    };
  }
};

CallbackListener& listener() {
  // One listener serves the whole process and is never deleted, so the address given to the
  // sign-in service and the one compared in pageReached() share a port.
  static auto* server = new CallbackListener;
  return *server;
}

}  // namespace

WebAuthenticationSession::WebAuthenticationSession(QUrl url, QString callbackURLScheme,
                                                   CompletionHandler completion)
    : url_(std::move(url)),
      scheme_(std::move(callbackURLScheme)),
      completion_(std::move(completion)) {}

WebAuthenticationSession::~WebAuthenticationSession() {
  if (window_) window_->deleteLater();
}

QUrl WebAuthenticationSession::redirectURI(const QString& callbackURLScheme, const QString& host) {
  QUrl address;
  address.setScheme(QStringLiteral("http"));
  address.setHost(QStringLiteral("127.0.0.1"));
  address.setPort(listener().port());
  address.setPath(QString::fromLatin1(callbackPrefix) + callbackURLScheme + u'/' + host);
  return address;
}

bool WebAuthenticationSession::start() {
  // A session runs once: a second start, or one after cancel(), is refused.
  if (started_ || done_) return false;
  started_ = true;
  auto* window = new Window;
  window_ = window;
  window->setTitle(url_.host());
  window->resize(520, 640);
  auto* webView = new WebView(window);
  webView_ = webView;
  window->layout()->addWidget(webView);
  if (presentationContextProvider) {
    if (QWidget* anchor = presentationContextProvider()) {
      // Qt::Window keeps it a separate window; setParent() without the flag would embed it in the
      // anchor's window. Modality has to be set before the window is shown.
      window->setParent(anchor->window(), Qt::Window);
      window->setWindowModality(Qt::WindowModal);
    }
  }
  const auto reached = [this] {
    if (webView_) pageReached(webView_->url());
  };
  connect(webView, &WebView::didStartNavigation, this, reached);
  connect(webView, &WebView::didFinishNavigation, this, reached);
  connect(window, &Window::willClose, this,
          [this] { complete(std::nullopt, QStringLiteral("The user canceled login.")); });
  window->show();
  webView->load(URLRequest{url_});
  return true;
}

void WebAuthenticationSession::cancel() {
  complete(std::nullopt, QStringLiteral("The operation was canceled."));
}

bool WebAuthenticationSession::pageReached(const QUrl& address) {
  const QUrl redirect = redirectURI(scheme_, QString());
  if (address.scheme() != redirect.scheme() || address.host() != redirect.host() ||
      address.port() != redirect.port() || !address.path().startsWith(redirect.path()))
    return false;
  const QString host = address.path().mid(redirect.path().size());
  QString callback = scheme_ + QStringLiteral("://") + host;
  // Kept percent-encoded, so an escaped "&" inside a value does not become a separator.
  if (address.hasQuery()) callback += u'?' + address.query(QUrl::FullyEncoded);
  if (address.hasFragment()) callback += u'#' + address.fragment(QUrl::FullyEncoded);
  complete(QUrl(callback, QUrl::TolerantMode), std::nullopt);
  return true;
}

void WebAuthenticationSession::complete(std::optional<QUrl> url, std::optional<QString> error) {
  if (done_) return;
  done_ = true;
  if (window_) {
    window_->disconnect(this);
    window_->hide();
  }
  // Moved out so that the handler and what it captured are released on return, while the session
  // itself is deleted later, because a web view signal may still be running. Sessions must
  // therefore be created with new.
  CompletionHandler completion = std::move(completion_);
  if (completion) completion(std::move(url), std::move(error));
  deleteLater();
}

}  // namespace platform
