#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

// The seam between the program's HTTP clients (service/HttpSession.cpp, the Google and Facebook
// sign-ins) and the module that carries their requests over Qt Network (platform/network/).
// Header only, as for the web engine: the module calls nothing of the program. Keeping Qt
// Network and the libraries it brings out of the program lets a start show its window without
// loading them; the module is loaded beside the main thread when the first request is coming.

namespace platform {

struct HttpTransportRequest {
  QByteArray method = "GET";  // "GET" or "POST"
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  // From the start to the whole reply, redirects included; zero for none.
  std::chrono::milliseconds deadline{0};
  // The most of a body that is read; zero for no limit.
  qsizetype maxBodyBytes = 0;
  // Asked for each redirect's target (already resolved): false stops the request. Unset, the
  // request follows redirects that are no less safe than where it started.
  std::function<bool(const QUrl& target)> redirectAllowed;
};

// The most redirects one request follows: each address of a chain is asked once, a 301, 302 or
// 303 as a GET without the body, a 307 or 308 as it was asked; one redirect more stops it.
inline constexpr int maxHttpRedirects = 10;

struct HttpTransportReply {
  enum class Ending {
    whole,             // a reply came (of any status), within the limits
    failed,            // no reply: connection refused or reset, TLS failure...
    cutShort,          // the connection ended (closed or reset) before the reply's body did
    redirectRefused,   // redirectAllowed said no
    tooManyRedirects,  // a redirect past the maxHttpRedirects-th
    timedOut,          // no whole reply within the deadline
    tooLarge,          // the body is larger than maxBodyBytes
  };
  Ending ending = Ending::failed;
  int status = 0;              // the HTTP status when a reply arrived, else 0
  bool httpError = false;      // a reply came with an error status (400 and above)
  QString errorText;           // why a request failed, as the network layer says it
  QByteArray body;             // as sent (no content decoding)
  QByteArray contentEncoding;  // the reply's "Content-Encoding", trimmed and in lower case
  qint64 size = 0;             // tooLarge: the size announced, or the bytes that had come;
                               // cutShort: the bytes that had come
  bool sizeAnnounced = false;  // tooLarge: the size is the reply's own Content-Length
  qint64 announcedSize = -1;   // cutShort: the reply's Content-Length; -1 without one (chunked)
};

// Requests with one set of cookies; each request in flight has a connection of its own.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // `done` is called once, on the main thread, from the event loop.
  virtual void send(HttpTransportRequest request, std::function<void(HttpTransportReply)> done) = 0;
};

class HttpTransportModule {
 public:
  virtual ~HttpTransportModule() = default;
  // Made and used on the main thread.
  virtual std::unique_ptr<HttpTransport> createTransport() = 0;
};

}  // namespace platform

#define TrevlinHttpTransportModule_iid "org.trevlin.HttpTransportModule/1.0"
Q_DECLARE_INTERFACE(platform::HttpTransportModule, TrevlinHttpTransportModule_iid)
