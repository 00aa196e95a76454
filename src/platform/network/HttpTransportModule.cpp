// The network module: the program's HTTP requests, for the clients that reach it through
// platform/HttpTransport.cpp. It speaks HTTP/1.1 itself over Qt Network's sockets, so that it
// knows where each reply's body ends (a cut connection is never taken for the end of a chunked
// body), follows each redirect as a request of its own, and sends nothing it was not asked to:
// no request is sent again behind its caller's back but one that a kept connection lost before
// any byte of its reply came.

#include "platform/HttpTransportBackend.h"
#include "platform/network/HttpConnection.h"
#include "platform/network/HttpResponseReader.h"

#include <QAbstractSocket>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QtPlugin>
#include <optional>
#include <utility>

namespace {

using platform::HttpTransportReply;
using platform::HttpTransportRequest;
using Ending = HttpTransportReply::Ending;

HttpTransportReply stoppedWith(Ending ending, int status, qint64 size = 0, bool announced = false) {
  HttpTransportReply reply;
  reply.ending = ending;
  reply.status = status;
  reply.size = size;
  reply.sizeAnnounced = announced;
  return reply;
}

HttpTransportReply failedWith(QString why) {
  HttpTransportReply reply;
  reply.errorText = std::move(why);
  return reply;
}

bool isFollowedRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A redirect that leaves https for anything else is less safe than its request.
bool isNoLessSafe(const QUrl& from, const QUrl& to) {
  const QString scheme = to.scheme().toLower();
  if (scheme != u"https" && scheme != u"http") return false;
  return scheme == u"https" || from.scheme().toLower() != u"https";
}

bool holdsLineBreak(const QByteArray& text) { return text.contains('\r') || text.contains('\n'); }

// Why the request cannot go out as it stands; nothing when it can.
std::optional<QString> refusalOf(const HttpTransportRequest& request) {
  const QString scheme = request.url.scheme().toLower();
  if ((scheme != u"http" && scheme != u"https") || request.url.host().isEmpty())
    return QStringLiteral("the address is not an http or https address");
  if (request.method != "GET" && request.method != "POST")
    return QStringLiteral("the request's method is neither GET nor POST");
  for (const auto& [name, value] : request.headers)
    if (name.isEmpty() || name.contains(':') || holdsLineBreak(name) || holdsLineBreak(value))
      return QStringLiteral("a header field of the request is not one line; it was not sent");
  return std::nullopt;
}

// The bytes of the request, with the cookies kept for its address.
QByteArray serialized(const HttpTransportRequest& request, const QNetworkCookieJar& cookies) {
  const QUrl& url = request.url;
  QByteArray target =
      url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (!target.startsWith('/')) target.prepend('/');
  QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
  if (host.contains(':')) host = '[' + host + ']';
  const int defaultPort = url.scheme().toLower() == u"https" ? 443 : 80;
  if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());

  // The head is appended to one buffer, which seldom needs to grow.
  QByteArray out;
  out.reserve(512 + request.body.size());
  out.append(request.method).append(' ').append(target).append(" HTTP/1.1\r\nHost: ");
  out.append(host).append("\r\n");
  bool cookieGiven = false;
  for (const auto& [name, value] : request.headers) {
    cookieGiven = cookieGiven || name.compare("Cookie", Qt::CaseInsensitive) == 0;
    out.append(name).append(": ").append(value).append("\r\n");
  }
  QByteArrayList kept;
  for (const QNetworkCookie& cookie : cookies.cookiesForUrl(url))
    kept.append(cookie.toRawForm(QNetworkCookie::NameAndValueOnly));
  if (!cookieGiven && !kept.isEmpty()) out += "Cookie: " + kept.join("; ") + "\r\n";
  if (request.method == "POST" || !request.body.isEmpty())
    out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
  return out.append("\r\n").append(request.body);
}

class Transport;

// One request from its first byte sent to its outcome, through the redirects it follows: each
// hop is a request of its own, asked once, and nothing more goes out once the outcome is known.
class Exchange final : public QObject {
 public:
  Exchange(Transport& transport, HttpTransportRequest request,
           std::function<void(HttpTransportReply)> done);
  ~Exchange() override;

  void start();

 private:
  void sendHop();
  void connectionReady();
  void bytesArrived();
  void read();
  void connectionEnded();
  void connectionFailed(QAbstractSocket::SocketError error);
  void finishCutShort();
  void replyCame();
  // Sends the request on to the redirect's target, or ends the exchange when it may not go.
  void follow(const QByteArray& location, int status);
  // Ends the exchange; the connection is kept for another request only when `keepConnection`.
  void finish(HttpTransportReply outcome, bool keepConnection = false);
  void releaseConnection(bool keep);
  int statusSoFar() const {
    return reader_ && reader_->state() != HttpResponseReader::State::head ? reader_->status() : 0;
  }

  Transport& transport_;
  HttpTransportRequest request_;
  std::function<void(HttpTransportReply)> done_;
  const qsizetype cap_;
  QPointer<HttpConnection> connection_;
  std::optional<HttpResponseReader> reader_;
  bool headChecked_ = false;
  QByteArray body_;
  QTimer deadline_;
  int redirects_ = 0;
  bool resent_ = false;
};

// Requests with one set of cookies. Each request in flight has a connection of its own, so
// slow replies never hold up the others; a connection whose reply came whole waits for the
// next request to its origin, a few of them for a short while.
class Transport final : public QObject, public platform::HttpTransport {
 public:
  Transport() {
    idleExpiry_.setSingleShot(true);
    connect(&idleExpiry_, &QTimer::timeout, this, [this] {
      for (HttpConnection* connection : std::exchange(idle_, {})) discard(connection);
    });
  }

  void send(HttpTransportRequest request, std::function<void(HttpTransportReply)> done) override {
    (new Exchange(*this, std::move(request), std::move(done)))->start();
  }

  QNetworkCookieJar& cookies() { return cookies_; }

  // A kept connection to the address's origin, or a new one.
  HttpConnection* takeConnection(const QUrl& url) {
    const QString origin = HttpConnection::originOf(url);
    for (qsizetype i = idle_.size() - 1; i >= 0; --i) {
      if (idle_[i]->origin() != origin) continue;
      HttpConnection* connection = idle_.takeAt(i);
      if (idle_.isEmpty()) idleExpiry_.stop();
      connection->socket()->disconnect(this);
      if (connection->isFit()) {
        connection->markReused();
        return connection;
      }
      discard(connection);
    }
    return new HttpConnection(url, this);
  }

  void giveBack(HttpConnection* connection, bool keep) {
    if (!keep || !connection->isFit() || idle_.size() >= maxIdleConnections) {
      discard(connection);
      return;
    }
    idle_.append(connection);
    // A kept connection that the server closes, or that receives anything, is done with.
    const auto drop = [this, connection] {
      idle_.removeOne(connection);
      discard(connection);
    };
    connect(connection->socket(), &QAbstractSocket::disconnected, this, drop);
    connect(connection->socket(), &QAbstractSocket::readyRead, this, drop);
    idleExpiry_.start(idleLifetime);
  }

 private:
  static constexpr qsizetype maxIdleConnections = 2;
  static constexpr std::chrono::seconds idleLifetime{15};

  static void discard(HttpConnection* connection) {
    connection->drop();
    connection->deleteLater();
  }

  QNetworkCookieJar cookies_;
  QList<HttpConnection*> idle_;
  QTimer idleExpiry_;
};

Exchange::Exchange(Transport& transport, HttpTransportRequest request,
                   std::function<void(HttpTransportReply)> done)
    : QObject(&transport),
      transport_(transport),
      request_(std::move(request)),
      done_(std::move(done)),
      cap_(request_.maxBodyBytes) {}

Exchange::~Exchange() {
  // Only when the transport goes first: the request in flight is dropped without an outcome.
  if (connection_) connection_->drop();
}

void Exchange::start() {
  if (request_.deadline.count() > 0) {
    // One deadline for the whole exchange, redirects included, however slowly its bytes
    // arrive; precise, as its error names it in seconds.
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this,
            [this] { finish(stoppedWith(Ending::timedOut, statusSoFar())); });
    deadline_.start(request_.deadline);
  }
  sendHop();
}

void Exchange::sendHop() {
  if (auto refusal = refusalOf(request_)) return finish(failedWith(*refusal));
  reader_.emplace();
  headChecked_ = false;
  body_.clear();
  connection_ = transport_.takeConnection(request_.url);
  QAbstractSocket* socket = connection_->socket();
  connect(socket, &QAbstractSocket::readyRead, this, &Exchange::bytesArrived);
  connect(socket, &QAbstractSocket::disconnected, this, &Exchange::connectionEnded);
  connect(socket, &QAbstractSocket::errorOccurred, this, &Exchange::connectionFailed);
  if (connection_->isReady()) {
    connectionReady();
  } else if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
    connect(tls, &QSslSocket::encrypted, this, &Exchange::connectionReady);
  } else {
    connect(socket, &QAbstractSocket::connected, this, &Exchange::connectionReady);
  }
}

void Exchange::connectionReady() {
  connection_->socket()->write(serialized(request_, transport_.cookies()));
}

void Exchange::bytesArrived() {
  connection_->unread += connection_->socket()->readAll();
  read();
}

void Exchange::read() {
  using State = HttpResponseReader::State;
  const State state = reader_->read(connection_->unread);
  if (state == State::failed) return finish(failedWith(reader_->error()));
  if (state == State::head) return;
  if (!headChecked_) {
    headChecked_ = true;
    const qint64 announced = reader_->announcedLength();
    if (cap_ > 0 && announced > cap_)
      return finish(stoppedWith(Ending::tooLarge, reader_->status(), announced, true));
  }
  // Up to one byte past the cap: enough to tell that it is passed.
  const QByteArray bytes = reader_->takeBody();
  body_ += cap_ > 0 ? bytes.left(std::max<qsizetype>(0, cap_ + 1 - body_.size())) : bytes;
  if (cap_ > 0 && body_.size() > cap_)
    return finish(stoppedWith(Ending::tooLarge, reader_->status(), body_.size()));
  if (state == State::done) replyCame();
}

void Exchange::connectionEnded() {
  HttpConnection* ended = connection_;
  if (!done_ || !ended) return;
  ended->unread += ended->socket()->readAll();
  read();
  // What came may have ended the exchange, or sent it on along a redirect.
  if (!done_ || connection_ != ended) return;
  using State = HttpResponseReader::State;
  const State state = reader_->end();
  if (state == State::done) return replyCame();
  if (state == State::cutShort) return finishCutShort();
  // A kept connection that the server closed as the request went out: the request goes once
  // more, on a new connection, as nothing of a reply came.
  if (!reader_->started() && connection_->isReused() && !resent_) {
    resent_ = true;
    releaseConnection(false);
    return sendHop();
  }
  finish(failedWith(reader_->error()));
}

void Exchange::connectionFailed(QAbstractSocket::SocketError error) {
  if (!done_ || !connection_) return;
  // The end of the connection, closed or reset: what came is judged as it stands.
  if (error == QAbstractSocket::RemoteHostClosedError) return connectionEnded();
  // Any other failure once the head has come stops the body where it is.
  if (statusSoFar() != 0) return finishCutShort();
  finish(failedWith(connection_->socket()->errorString()));
}

void Exchange::finishCutShort() {
  HttpTransportReply outcome = stoppedWith(Ending::cutShort, reader_->status(), body_.size());
  outcome.announcedSize = reader_->announcedLength();
  finish(std::move(outcome));
}

void Exchange::replyCame() {
  const int status = reader_->status();
  for (const QByteArray& value : reader_->headerValues("Set-Cookie"))
    transport_.cookies().setCookiesFromUrl(QNetworkCookie::parseCookies(value), request_.url);
  const QByteArray location = reader_->header("Location");
  if (isFollowedRedirect(status) && !location.isEmpty()) return follow(location, status);

  HttpTransportReply outcome;
  outcome.ending = Ending::whole;
  outcome.status = status;
  outcome.httpError = status >= 400;
  if (outcome.httpError)
    outcome.errorText = QStringLiteral("the server answered HTTP %1").arg(status);
  outcome.body = std::move(body_);
  outcome.contentEncoding = reader_->header("Content-Encoding").toLower();
  finish(std::move(outcome), reader_->keepsConnection());
}

void Exchange::follow(const QByteArray& location, int status) {
  const QUrl target = request_.url.resolved(QUrl::fromEncoded(location));
  const bool keep = reader_->keepsConnection();
  if (redirects_ >= platform::maxHttpRedirects)
    return finish(stoppedWith(Ending::tooManyRedirects, status), keep);
  const bool allowed = request_.redirectAllowed ? request_.redirectAllowed(target)
                                                : isNoLessSafe(request_.url, target);
  if (!allowed) return finish(stoppedWith(Ending::redirectRefused, status), keep);
  releaseConnection(keep);
  ++redirects_;
  resent_ = false;
  request_.url = target;
  if (status != 307 && status != 308 && request_.method != "GET") {
    request_.method = "GET";
    request_.body.clear();
    request_.headers.removeIf([](const QPair<QByteArray, QByteArray>& header) {
      return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    });
  }
  sendHop();
}

void Exchange::releaseConnection(bool keep) {
  if (!connection_) return;
  HttpConnection* connection = std::exchange(connection_, nullptr);
  connection->socket()->disconnect(this);
  transport_.giveBack(connection, keep);
}

void Exchange::finish(HttpTransportReply outcome, bool keepConnection) {
  if (!done_) return;
  deadline_.stop();
  releaseConnection(keepConnection);
  deleteLater();
  std::exchange(done_, nullptr)(std::move(outcome));
}

}  // namespace

class TrevlinHttpTransportModule : public QObject, public platform::HttpTransportModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TrevlinHttpTransportModule_iid)
  Q_INTERFACES(platform::HttpTransportModule)

 public:
  std::unique_ptr<platform::HttpTransport> createTransport() override {
    return std::make_unique<Transport>();
  }
};

#include "HttpTransportModule.moc"
