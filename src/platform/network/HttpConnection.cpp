#include "platform/network/HttpConnection.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace {

int defaultPort(const QUrl& url) { return url.scheme().toLower() == u"https" ? 443 : 80; }

}  // namespace

QString HttpConnection::originOf(const QUrl& url) {
  return url.scheme().toLower() + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() +
         u':' + QString::number(url.port(defaultPort(url)));
}

HttpConnection::HttpConnection(const QUrl& url, QObject* parent)
    : QObject(parent), origin_(originOf(url)), tls_(url.scheme().toLower() == u"https") {
  const QString host = url.host(QUrl::FullyEncoded);
  const auto port = static_cast<quint16>(url.port(defaultPort(url)));
  if (tls_) {
    // The peer's certificate is checked against the host name; a failed check ends the
    // connection.
    auto* socket = new QSslSocket(this);
    socket_ = socket;
    socket->connectToHostEncrypted(host, port);
  } else {
    socket_ = new QTcpSocket(this);
    socket_->connectToHost(host, port);
  }
}

bool HttpConnection::isReady() const {
  if (socket_->state() != QAbstractSocket::ConnectedState) return false;
  return !tls_ || static_cast<QSslSocket*>(socket_)->isEncrypted();
}

bool HttpConnection::isFit() const {
  return isReady() && socket_->bytesAvailable() == 0 && unread.isEmpty();
}

void HttpConnection::drop() {
  socket_->disconnect();
  socket_->abort();
}
