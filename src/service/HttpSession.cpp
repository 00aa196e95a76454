#include "service/HttpSession.h"

#include "platform/Bundle.h"
#include "platform/HttpGzip.h"
#include "platform/Locale.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <QTimer>
#include <utility>

namespace {

// How much of a reply Qt may hold before it is read here.
constexpr qint64 readBufferBytes = 64 * 1024;

QString infoText(const QVariantMap& info, const char* key) {
  const QVariant value = info.value(QString::fromLatin1(key));
  return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("Unknown");
}

QString systemVersion() {
  const QOperatingSystemVersion os = QOperatingSystemVersion::current();
  if (os.majorVersion() >= 0) {
    return QStringLiteral("%1.%2.%3")
        .arg(os.majorVersion())
        .arg(std::max(os.minorVersion(), 0))
        .arg(std::max(os.microVersion(), 0));
  }
  // Elsewhere the kernel's release, such as 6.1.0 of "6.1.0-18-amd64": up to three numbers
  // joined by dots at its start, the missing ones 0.
  const QString kernel = QSysInfo::kernelVersion();
  QStringList parts;
  for (qsizetype at = 0; parts.size() < 3;) {
    qsizetype end = at;
    while (end < kernel.size() && kernel.at(end).isDigit()) ++end;
    if (end == at) break;
    parts.append(kernel.mid(at, end - at));
    if (end >= kernel.size() || kernel.at(end) != u'.') break;
    at = end + 1;
  }
  if (parts.isEmpty()) return QStringLiteral("0.0.0");
  while (parts.size() < 3) parts.append(QStringLiteral("0"));
  return parts.join(u'.');
}

QByteArray acceptLanguage() {
  const QStringList languages = platform::Locale::preferredLanguageTags().mid(0, 6);
  QStringList parts;
  for (qsizetype i = 0; i < languages.size(); ++i)
    parts.append(QStringLiteral("%1;q=%2")
                     .arg(languages[i])
                     .arg(1.0 - 0.1 * static_cast<double>(i), 0, 'f', 1));
  return parts.join(QStringLiteral(", ")).toUtf8();
}

QByteArray userAgent() {
  const QVariantMap info = platform::Bundle::main().infoDictionary();
  const QString shortVersion = infoText(info, "CFBundleShortVersionString");
  return QStringLiteral("%1/%2 (%3; build:%4; OS X %5) TrevlinHTTP/%2")
      .arg(infoText(info, "CFBundleExecutable"), shortVersion, infoText(info, "CFBundleIdentifier"),
           infoText(info, "CFBundleVersion"), systemVersion())
      .toUtf8();
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
  const QString scheme = a.scheme().toLower();
  const int defaultPort = scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1;
  return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defaultPort) == b.port(defaultPort);
}

QString megabytes(qint64 bytes) {
  return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

ServiceError tooLarge(qint64 bytes, bool exact, int status) {
  return ServiceError{
      ServiceError::Kind::tooLarge,
      QStringLiteral("the reply is larger than %1 MiB (%2%3 bytes); it was not read")
          .arg(megabytes(HttpSession::maxBodyBytes), exact ? QString() : QStringLiteral("over "))
          .arg(bytes),
      status};
}

// Reads what has arrived, up to one byte past the cap (enough to tell that it is passed).
void readUpToCap(QNetworkReply& reply, QByteArray& body) {
  const qint64 room = HttpSession::maxBodyBytes + 1 - body.size();
  if (room > 0) body += reply.read(std::min(reply.bytesAvailable(), room));
}

// What one request has gathered so far, and why it was stopped when it was.
struct Exchange {
  QByteArray body;
  std::optional<ServiceError> stopped;
};

}  // namespace

HttpSession::HttpSession() : cookies_(new QNetworkCookieJar(this)) {
  idleExpiry_.setSingleShot(true);
  connect(&idleExpiry_, &QTimer::timeout, this, &HttpSession::closeIdleManagers);
}

HttpSession& HttpSession::shared() {
  // Kept for the life of the process.
  static HttpSession* session = new HttpSession;
  return *session;
}

QNetworkAccessManager* HttpSession::takeIdleManager() {
  if (!idleManagers_.isEmpty()) {
    if (idleManagers_.size() == 1) idleExpiry_.stop();
    return idleManagers_.takeLast();
  }
  auto* manager = new QNetworkAccessManager(this);
  manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
  // The cookies stay the session's, whichever manager carries a request.
  manager->setCookieJar(cookies_);
  cookies_->setParent(this);
  return manager;
}

void HttpSession::giveBackManager(QNetworkAccessManager* manager, bool reusable) {
  if (!reusable || idleManagers_.size() >= maxIdleManagers) {
    manager->deleteLater();
    return;
  }
  idleManagers_.append(manager);
  idleExpiry_.start(idleLifetime);
}

void HttpSession::closeIdleManagers() {
  for (QNetworkAccessManager* manager : std::exchange(idleManagers_, {})) manager->deleteLater();
}

std::optional<QString> HttpSession::refusalFor(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == u"https") return std::nullopt;
  if (scheme == u"http" && isLoopbackHost(url.host())) return std::nullopt;
  return QStringLiteral(
             "refusing to send the session over %1 to %2: only https, or http to this "
             "machine, may carry it")
      .arg(scheme.isEmpty() ? QStringLiteral("an unknown scheme") : scheme, url.host());
}

const QList<QPair<QByteArray, QByteArray>>& HttpSession::sessionHeaders() {
  if (!sessionHeaders_) {
    sessionHeaders_ = QList<QPair<QByteArray, QByteArray>>{
        {"Accept-Encoding", "gzip;q=1.0, compress;q=0.5"},
        {"Accept-Language", acceptLanguage()},
        {"User-Agent", userAgent()},
    };
  }
  return *sessionHeaders_;
}

void HttpSession::post(const QUrl& url, const HeaderFields& headers, const QByteArray& body,
                       std::function<void(HttpOutcome)> done) {
  QNetworkRequest request(url);
  for (const auto& [name, value] : sessionHeaders()) request.setRawHeader(name, value);
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

  QNetworkAccessManager* manager = takeIdleManager();
  QNetworkReply* reply = manager->post(request, body);
  reply->setReadBufferSize(readBufferBytes);
  auto exchange = std::make_shared<Exchange>();
  const auto stop = [reply, exchange](ServiceError why) {
    if (exchange->stopped) return;
    exchange->stopped = std::move(why);
    reply->abort();
  };
  const auto status = [reply] {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  };

  // One deadline for the whole exchange, however slowly its bytes arrive.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  const std::chrono::milliseconds limit = deadline_;
  connect(deadline, &QTimer::timeout, reply, [stop, limit, status] {
    stop(ServiceError{ServiceError::Kind::timedOut,
                      QStringLiteral("the request timed out: no whole reply within %1 seconds")
                          .arg(static_cast<double>(limit.count()) / 1000.0),
                      status()});
  });
  deadline->start(limit);

  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stop, status] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBodyBytes)
      stop(tooLarge(length.toLongLong(), true, status()));
  });
  connect(reply, &QNetworkReply::readyRead, reply, [reply, exchange, stop, status] {
    if (exchange->stopped) return;
    readUpToCap(*reply, exchange->body);
    if (exchange->body.size() > maxBodyBytes) stop(tooLarge(exchange->body.size(), false, status()));
  });
  connect(reply, &QNetworkReply::redirected, reply, [reply, url, exchange, stop](const QUrl& to) {
    const QUrl target = url.resolved(to);
    if (!sameOrigin(url, target)) {
      stop(ServiceError{ServiceError::Kind::redirected,
                        QStringLiteral("the reply redirects to another origin (%1), which may "
                                       "not receive the session")
                            .arg(target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                                        QUrl::RemoveQuery | QUrl::RemoveFragment)),
                        0});
    } else if (auto refusal = refusalFor(target)) {
      stop(ServiceError{ServiceError::Kind::insecure, *refusal, 0});
    } else {
      exchange->body.clear();
      emit reply->redirectAllowed();
    }
  });

  connect(reply, &QNetworkReply::finished, this,
          [this, reply, manager, exchange, done = std::move(done)] {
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
            HttpOutcome outcome;
            if (exchange->stopped) {
              outcome.error = exchange->stopped;
              done(std::move(outcome));
              return;
            }
            if (cutOff) {
              outcome.error = ServiceError{ServiceError::Kind::transport, reply->errorString(), 0};
              done(std::move(outcome));
              return;
            }
            outcome.status = statusValue.toInt();
            readUpToCap(*reply, exchange->body);
            if (exchange->body.size() > maxBodyBytes) {
              outcome.error = tooLarge(exchange->body.size(), false, outcome.status);
              done(std::move(outcome));
              return;
            }
            outcome.body = std::move(exchange->body);
            const QByteArray encoding =
                reply->rawHeader("Content-Encoding").trimmed().toLower();
            const auto fail = [&](ServiceError::Kind kind, const QString& why) {
              outcome.error = ServiceError{kind, why, outcome.status};
            };
            if (encoding == "gzip" || encoding == "x-gzip") {
              auto decoded = platform::gunzip(outcome.body, maxBodyBytes);
              if (auto* content = std::get_if<QByteArray>(&decoded)) {
                outcome.body = std::move(*content);
              } else if (std::get<platform::GunzipError>(decoded) ==
                         platform::GunzipError::tooLarge) {
                fail(ServiceError::Kind::tooLarge,
                     QStringLiteral("the reply's gzip content inflates past %1 MiB; it was not "
                                    "read on")
                         .arg(megabytes(maxBodyBytes)));
              } else {
                fail(ServiceError::Kind::transport,
                     QStringLiteral("the reply's gzip content could not be decoded"));
              }
            } else if (!encoding.isEmpty() && encoding != "identity") {
              fail(ServiceError::Kind::transport,
                   QStringLiteral("the reply's content encoding %1 is not supported")
                       .arg(QString::fromLatin1(encoding)));
            }
            done(std::move(outcome));
          });
}
