#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

#include <nlohmann/json.hpp>

using Form = QList<QPair<QString, QString>>;

struct HttpResult {
  int status = 0;  // 0: no HTTP reply arrived
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QByteArray body;
  QList<QNetworkReply::RawHeaderPair> headers;

  QByteArray header(const QByteArray& name) const;
  nlohmann::json json() const;  // discarded when the body is not JSON
};

// Synchronous HTTP over QNetworkAccessManager, running a local event loop while it waits.
class HttpClient {
 public:
  struct Options {
    QByteArray token;  // sent as "Authorization: Bearer <token>"; empty: none
    QList<QPair<QByteArray, QByteArray>> headers;
    int transferTimeoutMs = 0;  // 0: Qt's default
  };

  HttpResult post(const QUrl& url, const Form& form, const Options& options);
  HttpResult post(const QUrl& url, const Form& form, const QByteArray& token = {});
  using Headers = QList<QPair<QByteArray, QByteArray>>;
  HttpResult postRaw(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                     const Headers& headers = {});
  HttpResult get(const QUrl& url, const Headers& headers = {});
  QNetworkReply* startPost(const QUrl& url, const Form& form, const Options& options);
  static HttpResult finish(QNetworkReply* reply, int waitMs = 10000);

  static QByteArray encodeForm(const Form& form);

 private:
  QNetworkAccessManager manager_;
};

// Blocking raw exchange on a socket: sends `request` and reads until the peer closes or the
// time runs out. Used where the bytes on the wire matter.
struct RawExchange {
  QByteArray received;
  bool closedByPeer = false;
  bool resetByPeer = false;
};
RawExchange rawExchange(quint16 port, const QByteArray& request, int waitMs = 3000);
