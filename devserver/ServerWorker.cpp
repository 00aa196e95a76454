#include "ServerWorker.h"

#include "ControlApi.h"
#include "HttpRequestParser.h"
#include "HttpResponse.h"
#include "ServiceApi.h"
#include "SignInProviders.h"
#include "StaticPages.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace devserver {

// One client connection. It owns its socket; a reply waits with the connection as the context
// of its timer, so a connection that goes away takes its pending reply with it.
class Connection : public QObject {
public:
  explicit Connection(QTcpSocket* tcpSocket) : socket(tcpSocket) { socket->setParent(this); }

  QTcpSocket* socket;
  HttpRequestParser parser;
  bool busy = false;      // a request is being answered; later ones wait in the parser
  bool closing = false;
};

namespace {

// Closes the socket so that the peer sees a reset rather than an orderly end.
void resetSocket(QTcpSocket* socket) {
#ifdef Q_OS_UNIX
  const qintptr descriptor = socket->socketDescriptor();
  if (descriptor >= 0) {
    linger immediate{1, 0};
    ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &immediate,
                 sizeof immediate);
  }
#endif
  socket->abort();
}

// Ends the connection of a reply whose body stops short of what its head announced: a close,
// or a reset once the bytes written have gone out.
void endEarly(Connection* connection, bool reset) {
  connection->closing = true;
  QTcpSocket* socket = connection->socket;
  if (!reset) {
    socket->disconnectFromHost();
    return;
  }
  const auto resetWhenWritten = [connection, socket] {
    if (socket->bytesToWrite() > 0) return;
    resetSocket(socket);
    connection->deleteLater();
  };
  QObject::connect(socket, &QTcpSocket::bytesWritten, connection, resetWhenWritten);
  socket->flush();
  resetWhenWritten();
}

}  // namespace

ServerWorker::ServerWorker(Hub& hub) : hub_(hub) {}

ServerWorker::~ServerWorker() = default;

bool ServerWorker::listen(quint16 port, QString* error, quint16* boundPort) {
  server_ = new QTcpServer(this);
  if (!server_->listen(QHostAddress::LocalHost, port)) {
    if (error) *error = server_->errorString();
    delete server_;
    server_ = nullptr;
    return false;
  }
  *boundPort = server_->serverPort();
  const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(*boundPort);
  apiBase_ = base + "api/v3/";
  {
    QMutexLocker lock(&hub_.mutex);
    hub_.baseUrl = QUrl(base);
  }
  connect(server_, &QTcpServer::newConnection, this, &ServerWorker::accept);
  return true;
}

void ServerWorker::shutdown() {
  delete server_;
  server_ = nullptr;
  qDeleteAll(findChildren<Connection*>(Qt::FindDirectChildrenOnly));
}

void ServerWorker::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    auto* connection = new Connection(socket);
    connection->setParent(this);
    if (!socket->peerAddress().isLoopback()) {
      resetSocket(socket);
      connection->deleteLater();
      continue;
    }
    connect(socket, &QTcpSocket::readyRead, connection, [this, connection] {
      connection->parser.append(connection->socket->readAll());
      pump(connection);
    });
    connect(socket, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
  }
}

void ServerWorker::pump(Connection* connection) {
  while (!connection->busy && !connection->closing) {
    switch (connection->parser.parse()) {
      case HttpRequestParser::State::NeedMore:
        if (connection->parser.takeContinueRequest())
          connection->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        return;
      case HttpRequestParser::State::Failed: {
        const int status = connection->parser.errorStatus();
        DevServer::Reply reply =
            DevServer::Reply::raw(status, reasonPhrase(status) + '\n', "text/plain");
        connection->closing = true;
        connection->socket->write(serializeResponse(reply, false, false));
        connection->socket->disconnectFromHost();
        return;
      }
      case HttpRequestParser::State::Ready: {
        connection->busy = true;
        const bool keepAlive = connection->parser.keepAlive();
        DevServer::Request request = connection->parser.take();
        request.clientPort = connection->socket->peerPort();
        deliver(connection, route(request), keepAlive, request.method == "HEAD");
        break;
      }
    }
  }
}

DevServer::Reply ServerWorker::route(const DevServer::Request& request) {
  if (request.path.startsWith(kControlPrefix)) {
    const auto refusal = controlRefusal(hub_.config.controlKey, request);
    if (refusal) return *refusal;
    DevServer::Reply reply = handleControlRequest(hub_, request);
    QMutexLocker lock(&hub_.mutex);
    hub_.saveState();
    return reply;
  }
  QString pagesDir;
  {
    QMutexLocker lock(&hub_.mutex);
    hub_.log.push_back(request);
    if (auto scripted = hub_.takeScript(request.path)) return *scripted;
    if (request.path.startsWith("/api/v3/")) {
      DevServer::Reply reply = handleServiceRequest(hub_.state, hub_.config, apiBase_, request);
      hub_.saveState();
      return reply;
    }
    pagesDir = hub_.config.pagesDir;
  }
  if (auto page = servePage(pagesDir, request)) return *page;
  if (auto provider = serveSignInProvider(request)) return *provider;
  return DevServer::Reply::raw(404, "Not found\n", "text/plain; charset=utf-8");
}

void ServerWorker::deliver(Connection* connection, const DevServer::Reply& reply,
                           bool keepAlive, bool headOnly) {
  keepAlive = keepAlive && !reply.unknownLength;
  const auto finish = [this, connection, keepAlive] {
    connection->busy = false;
    if (!keepAlive) {
      connection->closing = true;
      connection->socket->disconnectFromHost();
      return;
    }
    pump(connection);
  };
  const auto send = [this, connection, reply, keepAlive, headOnly, finish] {
    if (reply.reset) {
      connection->closing = true;
      resetSocket(connection->socket);
      connection->deleteLater();
      return;
    }
    bool endsEarly = false;
    const QByteArray bytes = serializeResponse(reply, keepAlive, headOnly, &endsEarly);
    if (!reply.stall && reply.dripMs <= 0) {
      connection->socket->write(bytes);
      if (endsEarly)
        endEarly(connection, reply.resetAfterBody);
      else
        finish();
      return;
    }
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n") + 4;
    const QByteArray body = bytes.mid(headEnd);
    if (reply.stall) {
      // Half of the body, then silence: the connection stays open and busy.
      connection->socket->write(bytes.left(headEnd + body.size() / 2));
      return;
    }
    connection->socket->write(bytes.left(headEnd));
    auto* drip = new QTimer(connection);
    auto sent = std::make_shared<qsizetype>(0);
    connect(drip, &QTimer::timeout, connection, [connection, drip, body, sent, finish] {
      if (*sent < body.size()) connection->socket->write(body.mid((*sent)++, 1));
      if (*sent < body.size()) return;
      drip->deleteLater();
      finish();
    });
    drip->start(reply.dripMs);
  };
  if (reply.delayMs > 0)
    QTimer::singleShot(reply.delayMs, connection, send);
  else
    send();
}

}  // namespace devserver
