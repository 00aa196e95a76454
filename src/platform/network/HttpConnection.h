#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QAbstractSocket;

// One connection to an origin (scheme, host and port), over TLS for https, that carries one
// request at a time and may be kept for the next. It starts connecting when it is made.
class HttpConnection final : public QObject {
 public:
  // "https://host:443": the connections an address may use.
  static QString originOf(const QUrl& url);

  HttpConnection(const QUrl& url, QObject* parent);

  QAbstractSocket* socket() const { return socket_; }
  const QString& origin() const { return origin_; }
  // Whether the request can be written: connected, and for https encrypted.
  bool isReady() const;
  // Whether a kept connection can carry another request: still open, nothing unread.
  bool isFit() const;
  // Whether it carried a request before the one it carries now.
  bool isReused() const { return reused_; }
  void markReused() { reused_ = true; }
  // Closes it at once, whatever is still to come or to go.
  void drop();

  // Bytes read that no response has taken yet.
  QByteArray unread;

 private:
  QAbstractSocket* socket_;
  QString origin_;
  bool tls_;
  bool reused_ = false;
};
