#pragma once

#include "service/FormEncoding.h"
#include "service/ServiceError.h"
#include "service/WebService.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <vector>
#include <memory>
#include <optional>

class Reachability;
struct HttpOutcome;
namespace platform {
struct Notification;
}

// The request core: every call to the service goes through its one instance. It adds the
// header fields that carry the session token and the interface language, refuses to send while
// the network cannot be reached, and handles every reply in one place: a diagnostic record of
// the exchange, the caller's success callback for usable replies, the end of the session on
// HTTP 401, an alert for any other unexpected status. It owns the reachability monitor and
// answers each change with a status sync.
class ApiManager : public QObject {
  Q_OBJECT

 public:
  using FailureCallback = std::function<void(const ServiceError&)>;
  using SuccessCallback = std::function<void(const std::optional<QByteArray>&)>;

  // What the HTTP client hands to the reply handling.
  struct Outcome {
    QUrl url;
    HeaderFields headers;  // the request's fields of getHeaders()
    std::optional<ServiceError> error;
    int status = 0;
    QByteArray body;
  };

  static ApiManager& shared();

  // The network reachability monitor; none until setupReachability, and none when it could not
  // be made.
  std::shared_ptr<Reachability> reachability;

  // Makes, stores and starts a new monitor (replacing the earlier one) and subscribes to its
  // changes.
  void setupReachability();
  void reachabilityChanged(const platform::Notification& notification);

  // "Authorization" ("Bearer " and the session token, or the default token) and
  // "X-localization" (the interface language).
  HeaderFields getHeaders() const;

  // Sends a POST of the form to the endpoint. At most one callback runs, later, on the main
  // thread; none when the network cannot be reached, nor on HTTP status 401. The session token
  // is read from the keychain without holding the main thread; requests made while it is read
  // go out in the order they were made. While signed in, a token that reads as nothing (a
  // locked collection, a store not yet up) is read again until it comes, for at most
  // `tokenWait`; a request still without it then fails ("noToken") and nothing is sent, since
  // the default token would be refused and end the session.
  void request(WebService endpoint, const FormFields& form, FailureCallback failure,
               SuccessCallback success);

  static constexpr std::chrono::milliseconds defaultTokenWait{20000};
  // Tests shorten it.
  void setTokenWaitForTesting(std::chrono::milliseconds wait) { tokenWait_ = wait; }

  void handlePostResponse(const Outcome& outcome, WebService endpoint, const FormFields& form,
                          const FailureCallback& failure, const SuccessCallback& success);

 private:
  ApiManager();
  bool isNetworkReachable();
  HeaderFields headersWithToken(QString token) const;
  void send(WebService endpoint, const FormFields& form, HeaderFields headers,
            FailureCallback failure, SuccessCallback success);

  // A request waiting for the session token, until its deadline.
  struct WaitingRequest {
    WebService endpoint;
    FormFields form;
    FailureCallback failure;
    SuccessCallback success;
    QDeadlineTimer deadline;
  };
  // The requests waiting for the session token's read, oldest first.
  std::vector<WaitingRequest> waitingForToken_;
  bool readingToken_ = false;  // a read is under way or about to be made again
  std::chrono::milliseconds tokenWait_ = defaultTokenWait;
  std::chrono::milliseconds nextTokenRead_{0};
  void readToken();
  void tokenRead(const std::optional<QString>& token);
  void failWithoutToken(const WaitingRequest& waiting);
  void forceSignOut(WebService endpoint);
};
