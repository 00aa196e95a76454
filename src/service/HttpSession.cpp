#include "service/HttpSession.h"

#include "platform/Bundle.h"
#include "platform/HttpGzip.h"
#include "platform/HttpTransport.h"
#include "platform/Locale.h"
#include "platform/MainQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <QOperatingSystemVersion>
#include <QSysInfo>
#include <utility>

namespace {

// A missing entry, or one that is not text, reads as "Unknown", so the user agent keeps its shape.
QString infoText(const QVariantMap& info, const char* key) {
  const QVariant value = info.value(QString::fromLatin1(key));
  return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("Unknown");
}

QString systemVersion() {
  const QOperatingSystemVersion os = QOperatingSystemVersion::current();
  if (os.majorVersion() >= 0) {
    // An unknown minor or micro version is negative and becomes 0: a bare major version 14 gives
    // "14.0.0".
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
    // "5.15-rc1" stops at the hyphen with 5 and 15, which the padding below turns into "5.15.0".
    if (end >= kernel.size() || kernel.at(end) != u'.') break;
    at = end + 1;
  }
  if (parts.isEmpty()) return QStringLiteral("0.0.0");
  while (parts.size() < 3) parts.append(QStringLiteral("0"));
  return parts.join(u'.');
}

QByteArray acceptLanguage() {
  // With at most six languages the weight falls by 0.1 a place from 1.0 to 0.5, as in
  // "en-US;q=1.0, fr-FR;q=0.9"; a longer list would run down to zero and below.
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
  // The arg() with several texts fills its places in one pass, so a "%1" inside a bundle text is
  // not taken for a place. The short version fills both places marked %2.
  return QStringLiteral("%1/%2 (%3; build:%4; OS X %5) TrevlinHTTP/%2")
      .arg(infoText(info, "CFBundleExecutable"), shortVersion, infoText(info, "CFBundleIdentifier"),
           infoText(info, "CFBundleVersion"), systemVersion())
      .toUtf8();
}

// A host of 127.0.0.0/8, ::1 or ::ffff:127.0.0.0/104, as a parsed address's host stands in its
// canonical form.
bool isLoopbackHost(const QString& host) {
  // The name is accepted as it stands, without a lookup; any other name fails both address parses
  // below and counts as remote.
  if (host.compare(u"localhost", Qt::CaseInsensitive) == 0) return true;
  const QByteArray text = host.toLatin1();
  in_addr v4{};
  if (::inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.constData(), &v6) != 1) return false;
  // A mapped address keeps its IPv4 octets in bytes 12 to 15, so byte 12 is the one to compare
  // with 127.
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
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

// `exact` tells whether `bytes` is the full size; when false the text says "over" before the
// count. `status` is the HTTP status that came with the reply.
ServiceError tooLarge(qint64 bytes, bool exact, int status) {
  return ServiceError{
      ServiceError::Kind::tooLarge,
      QStringLiteral("the reply is larger than %1 MiB (%2%3 bytes); it was not read")
          .arg(megabytes(HttpSession::maxBodyBytes), exact ? QString() : QStringLiteral("over "))
          .arg(bytes),
      status};
}

// A reply whose connection ended (closed or reset) before its body did: only part of the body
// came, whatever it looks like.
QString cutShort(const platform::HttpTransportReply& reply) {
  const QString received =
      reply.announcedSize >= 0
          ? QStringLiteral("%1 of the %2 bytes announced").arg(reply.size).arg(reply.announcedSize)
          : QStringLiteral("%1 bytes, before the end of the body").arg(reply.size);
  return QStringLiteral("the reply was cut short: the connection was closed or reset after %1")
      .arg(received);
}

// Why a request whose reply did not come whole brought nothing usable.
ServiceError failureOf(const platform::HttpTransportReply& reply,
                       const std::optional<ServiceError>& refused,
                       std::chrono::milliseconds limit) {
  using Ending = platform::HttpTransportReply::Ending;
  switch (reply.ending) {
    case Ending::redirectRefused:
      return refused.value_or(ServiceError{});
    case Ending::tooManyRedirects:
      return ServiceError{
          ServiceError::Kind::redirected,
          QStringLiteral("the reply redirects more than %1 times in a row; the request was stopped")
              .arg(platform::maxHttpRedirects),
          0};
    case Ending::timedOut:
      return ServiceError{ServiceError::Kind::timedOut,
                          QStringLiteral("the request timed out: no whole reply within %1 seconds")
                              .arg(static_cast<double>(limit.count()) / 1000.0),
                          reply.status};
    case Ending::tooLarge:
      return tooLarge(reply.size, reply.sizeAnnounced, reply.status);
    case Ending::cutShort:
      return ServiceError{ServiceError::Kind::transport, cutShort(reply), reply.status};
    case Ending::failed:
    case Ending::whole:
      break;
  }
  return ServiceError{ServiceError::Kind::transport, reply.errorText, 0};
}

}  // namespace

// Defined here because destroying transport_ needs the complete HttpTransport, which the header
// only declares.
HttpSession::HttpSession() = default;
HttpSession::~HttpSession() = default;

HttpSession& HttpSession::shared() {
  // Kept for the life of the process.
  static HttpSession* session = new HttpSession;
  return *session;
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
  // Built once and kept, so a later change of the preferred languages does not show until the
  // process restarts. The list is not rebuilt afterwards, which keeps the returned reference
  // valid.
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
  ++inFlight_;
  // Counted until `done` has returned, whichever way the outcome comes.
  const auto deliver = [this, done = std::move(done)](HttpOutcome outcome) {
    done(std::move(outcome));
    --inFlight_;
  };
  if (!transport_) transport_ = platform::makeHttpTransport();
  if (!transport_) {
    platform::MainQueue::async([deliver] {
      deliver(HttpOutcome{0,
                          {},
                          ServiceError{ServiceError::Kind::transport,
                                       QStringLiteral("the network module is missing"), 0}});
    });
    return;
  }

  platform::HttpTransportRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = sessionHeaders();
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    request.headers.append({it.key().toUtf8(), it.value().toUtf8()});
  request.body = body;
  request.deadline = deadline_;
  request.maxBodyBytes = maxBodyBytes;
  // Why a redirect was refused, told with the outcome.
  auto refused = std::make_shared<std::optional<ServiceError>>();
  request.redirectAllowed = [url, refused](const QUrl& target) {
    if (!sameOrigin(url, target)) {
      *refused = ServiceError{
          ServiceError::Kind::redirected,
          QStringLiteral("the reply redirects to another origin (%1), which may not receive the "
                         "session")
              .arg(target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                          QUrl::RemoveQuery | QUrl::RemoveFragment)),
          0};
    } else if (auto refusal = refusalFor(target)) {
      *refused = ServiceError{ServiceError::Kind::insecure, *refusal, 0};
    }
    return !*refused;
  };

  using Ending = platform::HttpTransportReply::Ending;
  const std::chrono::milliseconds limit = deadline_;
  transport_->send(
      std::move(request), [deliver, refused, limit](platform::HttpTransportReply reply) {
        HttpOutcome outcome;
        if (reply.ending != Ending::whole) {
          outcome.error = failureOf(reply, *refused, limit);
          return deliver(std::move(outcome));
        }
        outcome.status = reply.status;
        outcome.body = std::move(reply.body);
        const QByteArray& encoding = reply.contentEncoding;
        const auto fail = [&](ServiceError::Kind kind, const QString& why) {
          outcome.error = ServiceError{kind, why, outcome.status};
        };
        if (encoding == "gzip" || encoding == "x-gzip") {
          auto decoded = platform::gunzip(outcome.body, maxBodyBytes);
          if (auto* content = std::get_if<QByteArray>(&decoded)) {
            outcome.body = std::move(*content);
          } else if (std::get<platform::GunzipError>(decoded) == platform::GunzipError::tooLarge) {
            fail(ServiceError::Kind::tooLarge,
                 QStringLiteral("the reply's gzip content inflates past %1 MiB; it was not read on")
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
        deliver(std::move(outcome));
      });
}
