#pragma once

#include "service/FormEncoding.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// What came back for one request: the HTTP status and the body (gzip already decoded), or the
// failure of the transport.
struct HttpOutcome {
  int status = 0;  // 0 when no reply arrived
  QByteArray body;
  std::optional<QString> transportError;
};

// The HTTP client of the service: one session (QNetworkAccessManager) that adds its own header
// fields to every request ("Accept-Encoding", "Accept-Language", "User-Agent"; computed once,
// when the first request is sent) and hands each outcome back on the main thread. The session
// token never travels in the clear: over plain http it talks to loopback addresses only, also
// when a reply redirects.
class HttpSession : public QObject {
  Q_OBJECT

 public:
  static HttpSession& shared();

  // Why the address may not carry the session; nothing when it may.
  static std::optional<QString> refusalFor(const QUrl& url);

  // The session's own header fields, in the order they are sent.
  const QList<QPair<QByteArray, QByteArray>>& sessionHeaders();

  void post(const QUrl& url, const HeaderFields& headers, const QByteArray& body,
            std::function<void(HttpOutcome)> done);

 private:
  HttpSession();
  QNetworkAccessManager* manager_;
  std::optional<QList<QPair<QByteArray, QByteArray>>> sessionHeaders_;
};
