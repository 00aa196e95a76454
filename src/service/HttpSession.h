#pragma once

#include "service/FormEncoding.h"
#include "service/ServiceError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class HttpTransport;
}

// What came back for one request: the HTTP status and the body (gzip already decoded), or why
// no usable reply came.
struct HttpOutcome {
  int status = 0;  // 0 when no reply arrived
  QByteArray body;
  std::optional<ServiceError> error;
};

// The HTTP client of the service. It adds its own header fields to every request
// ("Accept-Encoding", "Accept-Language", "User-Agent"; computed once, when the first request is
// sent) and hands each outcome back on the main thread. The session token never travels in the
// clear (over plain http only to loopback addresses) and never leaves the origin it was sent
// to: a redirect to another scheme, host or port is refused. However the service answers, a
// request ends within its deadline and reads no more than `maxBodyBytes`. The requests travel
// through the network module (platform/HttpTransport.h), where each has a connection of its own
// while it runs, so slow replies never hold up the others.
class HttpSession {
 public:
  static constexpr qsizetype maxBodyBytes = 4 * 1024 * 1024;
  static constexpr std::chrono::milliseconds defaultDeadline{60000};

  static HttpSession& shared();

  // Why the address may not carry the session; nothing when it may.
  static std::optional<QString> refusalFor(const QUrl& url);

  // The session's own header fields, in the order they are sent.
  const QList<QPair<QByteArray, QByteArray>>& sessionHeaders();

  void post(const QUrl& url, const HeaderFields& headers, const QByteArray& body,
            std::function<void(HttpOutcome)> done);

  // The requests sent whose outcome has not yet been handled (a request counts until its
  // `done` has returned).
  int requestsInFlight() const { return inFlight_; }

  // From the start of a request to its whole reply, redirects included. Tests shorten it.
  void setDeadlineForTesting(std::chrono::milliseconds deadline) { deadline_ = deadline; }

 private:
  HttpSession();
  ~HttpSession();

  std::unique_ptr<platform::HttpTransport> transport_;
  int inFlight_ = 0;
  std::optional<QList<QPair<QByteArray, QByteArray>>> sessionHeaders_;
  std::chrono::milliseconds deadline_ = defaultDeadline;
};
