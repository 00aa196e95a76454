/*
 * Gives the tests blocking HTTP calls on top of Qt's asynchronous network classes, and a plain
 * socket for requests whose bytes must go out untouched. The post and get calls end in finish(),
 * which turns a QNetworkReply into an HttpResult and disposes of it; startPost() stands apart so
 * that a caller can do something while a request is in flight. rawExchange() blocks its thread
 * without running an event loop, so a server that needs that thread could not answer.
 */
#include "HttpClient.h"

#include <QEventLoop>
#include <QNetworkRequest>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

// Returns the first match, ignoring case as HTTP header names do. A missing header and an empty
// one both give an empty value.
QByteArray HttpResult::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

// The last argument turns parse exceptions off, so a broken body yields a discarded value on which
// is_object() is false.
nlohmann::json HttpResult::json() const {
  return nlohmann::json::parse(body.toStdString(), nullptr, false);
}

// Names and values are encoded before joining, so a '&' or '=' inside a password cannot split a
// pair: "a&b" goes out as "a%26b". Order and repeated names are kept.
QByteArray HttpClient::encodeForm(const Form& form) {
  QByteArrayList pairs;
  for (const auto& [name, value] : form)
    pairs << QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  return pairs.join('&');
}

QNetworkReply* HttpClient::startPost(const QUrl& url, const Form& form, const Options& options) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    "application/x-www-form-urlencoded; charset=utf-8");
  if (!options.token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + options.token);
  // These come after the token, so an Authorization entry here replaces the bearer header; of
  // entries with the same name the last wins.
  for (const auto& [name, value] : options.headers) request.setRawHeader(name, value);
  if (options.transferTimeoutMs > 0) request.setTransferTimeout(options.transferTimeoutMs);
  return manager_.post(request, encodeForm(form));
}

// Takes over the reply, which the caller must not use afterwards.
HttpResult HttpClient::finish(QNetworkReply* reply, int waitMs) {
  // A reply that is already done will not emit finished again, and the loop would run until the
  // timer.
  if (!reply->isFinished()) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With the loop as its context, the timer is dropped when the loop goes out of scope, so a
    // late shot cannot reach a dead object.
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  HttpResult result;
  if (!reply->isFinished()) {
    // abort() marks the reply as cancelled; TimeoutError is reported instead, so that callers can
    // tell that the wait ran out.
    reply->abort();
    result.error = QNetworkReply::TimeoutError;
  } else {
    result.error = reply->error();
  }
  // Without an HTTP reply the attribute is invalid and toInt() gives 0.
  result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  result.body = reply->readAll();
  result.headers = reply->rawHeaderPairs();
  reply->deleteLater();
  return result;
}

HttpResult HttpClient::post(const QUrl& url, const Form& form, const Options& options) {
  return finish(startPost(url, form, options));
}

HttpResult HttpClient::post(const QUrl& url, const Form& form, const QByteArray& token) {
  Options options;
  options.token = token;
  return post(url, form, options);
}

HttpResult HttpClient::postRaw(const QUrl& url, const QByteArray& body,
                               const QByteArray& contentType, const Headers& headers) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  return finish(manager_.post(request, body));
}

HttpResult HttpClient::get(const QUrl& url, const Headers& headers) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  return finish(manager_.get(request));
}

RawExchange rawExchange(quint16 port, const QByteArray& request, int waitMs) {
  RawExchange exchange;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return exchange;
  // 1500 ms becomes 1 s and 500000 µs. The limit applies to each recv() anew, not to the exchange
  // as a whole.
  timeval timeout{waitMs / 1000, (waitMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.constData(), static_cast<size_t>(request.size()), 0) == request.size()) {
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
      if (count > 0) {
        exchange.received.append(buffer, count);
      } else {
        // A count of 0 is an orderly close. When the time runs out recv() fails with another errno
        // than ECONNRESET, and both flags stay false.
        exchange.closedByPeer = count == 0;
        exchange.resetByPeer = count < 0 && errno == ECONNRESET;
        break;
      }
    }
  }
  ::close(fd);
  return exchange;
}
