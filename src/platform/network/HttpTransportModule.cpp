// The network module: the program's HTTP requests over Qt Network, for the clients that reach
// it through platform/HttpTransport.cpp.

#include "platform/HttpTransportBackend.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtPlugin>
#include <optional>
#include <utility>

namespace {

using platform::HttpTransportReply;
using platform::HttpTransportRequest;
using Ending = HttpTransportReply::Ending;

// How much of a reply Qt may hold before it is read here.
constexpr qint64 readBufferBytes = 64 * 1024;

// What one request has gathered so far, and why it was stopped when it was.
struct Exchange {
  QByteArray body;
  std::optional<HttpTransportReply> stopped;
};

// Reads what has arrived, up to one byte past the cap (enough to tell that it is passed).
void readUpTo(QNetworkReply& reply, QByteArray& body, qsizetype cap) {
  const qint64 room = cap > 0 ? cap + 1 - body.size() : reply.bytesAvailable();
  if (room > 0) body += reply.read(std::min(reply.bytesAvailable(), room));
}

bool pastCap(const QByteArray& body, qsizetype cap) { return cap > 0 && body.size() > cap; }

HttpTransportReply stoppedWith(Ending ending, int status, qint64 size = 0, bool announced = false) {
  HttpTransportReply reply;
  reply.ending = ending;
  reply.status = status;
  reply.size = size;
  reply.sizeAnnounced = announced;
  return reply;
}

// Each request in flight has a network manager of its own, so slow replies never hold up the
// others (Qt keeps at most six connections to a host per manager). A manager whose reply came
// whole waits, with its open connection, for the next request, a few of them for a short while.
class Transport final : public QObject, public platform::HttpTransport {
 public:
  Transport() : cookies_(new QNetworkCookieJar(this)) {
    idleExpiry_.setSingleShot(true);
    connect(&idleExpiry_, &QTimer::timeout, this, [this] {
      for (QNetworkAccessManager* manager : std::exchange(idleManagers_, {}))
        manager->deleteLater();
    });
  }

  void send(HttpTransportRequest request, std::function<void(HttpTransportReply)> done) override {
    QNetworkRequest wire(request.url);
    for (const auto& [name, value] : request.headers) wire.setRawHeader(name, value);
    if (request.redirectAllowed)
      wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkAccessManager* manager = takeIdleManager();
    QNetworkReply* reply =
        request.method == "POST" ? manager->post(wire, request.body) : manager->get(wire);
    reply->setReadBufferSize(readBufferBytes);
    const qsizetype cap = request.maxBodyBytes;
    auto exchange = std::make_shared<Exchange>();
    const auto status = [reply] {
      return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    const auto stop = [reply, exchange](HttpTransportReply why) {
      if (exchange->stopped) return;
      exchange->stopped = std::move(why);
      reply->abort();
    };

    if (request.deadline.count() > 0) {
      // One deadline for the whole exchange, however slowly its bytes arrive.
      auto* deadline = new QTimer(reply);
      deadline->setSingleShot(true);
      connect(deadline, &QTimer::timeout, reply,
              [stop, status] { stop(stoppedWith(Ending::timedOut, status())); });
      deadline->start(request.deadline);
    }
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, stop, status] {
      const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
      if (cap > 0 && length.isValid() && length.toLongLong() > cap)
        stop(stoppedWith(Ending::tooLarge, status(), length.toLongLong(), true));
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, cap, exchange, stop, status] {
      if (exchange->stopped) return;
      readUpTo(*reply, exchange->body, cap);
      if (pastCap(exchange->body, cap))
        stop(stoppedWith(Ending::tooLarge, status(), exchange->body.size()));
    });
    if (request.redirectAllowed) {
      connect(reply, &QNetworkReply::redirected, reply,
              [reply, url = request.url, allowed = request.redirectAllowed, exchange,
               stop](const QUrl& to) {
                if (!allowed(url.resolved(to))) {
                  stop(stoppedWith(Ending::redirectRefused, 0));
                  return;
                }
                exchange->body.clear();
                emit reply->redirectAllowed();
              });
    }

    connect(reply, &QNetworkReply::finished, this,
            [this, reply, manager, cap, exchange, done = std::move(done)] {
              reply->deleteLater();
              const QVariant statusValue =
                  reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
              const bool cutOff = !statusValue.isValid() ||
                                  reply->error() == QNetworkReply::OperationCanceledError ||
                                  reply->error() == QNetworkReply::TimeoutError;
              // A whole reply leaves the connection fit for the next request; anything else
              // (stopped, cut off, never answered) closes it with its manager.
              giveBackManager(manager, !exchange->stopped && !cutOff &&
                                           reply->error() != QNetworkReply::RemoteHostClosedError);
              if (exchange->stopped) {
                done(*exchange->stopped);
                return;
              }
              HttpTransportReply outcome;
              if (cutOff) {
                outcome.errorText = reply->errorString();
                done(std::move(outcome));
                return;
              }
              outcome.status = statusValue.toInt();
              readUpTo(*reply, exchange->body, cap);
              if (pastCap(exchange->body, cap)) {
                done(stoppedWith(Ending::tooLarge, outcome.status, exchange->body.size()));
                return;
              }
              outcome.ending = Ending::whole;
              outcome.httpError = reply->error() != QNetworkReply::NoError;
              if (outcome.httpError) outcome.errorText = reply->errorString();
              outcome.body = std::move(exchange->body);
              outcome.contentEncoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
              done(std::move(outcome));
            });
  }

 private:
  static constexpr qsizetype maxIdleManagers = 2;
  static constexpr std::chrono::seconds idleLifetime{15};

  QNetworkAccessManager* takeIdleManager() {
    if (!idleManagers_.isEmpty()) {
      if (idleManagers_.size() == 1) idleExpiry_.stop();
      return idleManagers_.takeLast();
    }
    auto* manager = new QNetworkAccessManager(this);
    // The cookies stay the transport's, whichever manager carries a request.
    manager->setCookieJar(cookies_);
    cookies_->setParent(this);
    return manager;
  }

  void giveBackManager(QNetworkAccessManager* manager, bool reusable) {
    if (!reusable || idleManagers_.size() >= maxIdleManagers) {
      manager->deleteLater();
      return;
    }
    idleManagers_.append(manager);
    idleExpiry_.start(idleLifetime);
  }

  QNetworkCookieJar* cookies_;
  QList<QNetworkAccessManager*> idleManagers_;
  QTimer idleExpiry_;
};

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
