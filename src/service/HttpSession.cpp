#include "service/HttpSession.h"

#include "platform/Bundle.h"
#include "platform/HttpGzip.h"
#include "platform/Locale.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSysInfo>

namespace {

// The session's time-out for a request that makes no progress.
constexpr int transferTimeoutMs = 60000;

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
  // Elsewhere the kernel's release, such as 6.1.0 of "6.1.0-18-amd64".
  static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const auto match = numbers.match(QSysInfo::kernelVersion());
  if (!match.hasMatch()) return QStringLiteral("0.0.0");
  auto part = [&](int i) {
    return match.captured(i).isEmpty() ? QStringLiteral("0") : match.captured(i);
  };
  return part(1) + u'.' + part(2) + u'.' + part(3);
}

QByteArray acceptLanguage() {
  const QStringList languages = platform::Locale::preferredLanguages().mid(0, 6);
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

}  // namespace

HttpSession& HttpSession::shared() {
  // Kept for the life of the process.
  static HttpSession* session = new HttpSession;
  return *session;
}

HttpSession::HttpSession() : manager_(new QNetworkAccessManager(this)) {
  manager_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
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
  request.setTransferTimeout(transferTimeoutMs);
  for (const auto& [name, value] : sessionHeaders()) request.setRawHeader(name, value);
  for (auto it = headers.cbegin(); it != headers.cend(); ++it)
    request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  QNetworkReply* reply = manager_->post(request, body);
  connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
    if (refusalFor(target)) {
      reply->abort();
    } else {
      emit reply->redirectAllowed();
    }
  });
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    reply->deleteLater();
    HttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError) {
      outcome.transportError = reply->errorString();
      done(std::move(outcome));
      return;
    }
    outcome.status = status.toInt();
    outcome.body = reply->readAll();
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (encoding == "gzip" || encoding == "x-gzip") {
      if (auto decoded = platform::gunzip(outcome.body)) {
        outcome.body = std::move(*decoded);
      } else {
        outcome.transportError = QStringLiteral("the reply's gzip content could not be decoded");
      }
    } else if (!encoding.isEmpty() && encoding != "identity") {
      outcome.transportError = QStringLiteral("the reply's content encoding %1 is not supported")
                                   .arg(QString::fromLatin1(encoding));
    }
    done(std::move(outcome));
  });
}
