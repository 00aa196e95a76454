#pragma once

#include <QString>

// Why a request brought no usable reply: what the HTTP client reports to a request's failure
// callback.
struct ServiceError {
  enum class Kind {
    transport,   // no reply: connection refused or reset, time-out, TLS failure...
    emptyBody,   // a reply without a body (other than status 204 or 205)
    notJSON,     // a body that does not parse as JSON
    badAddress,  // the request's address does not parse
    insecure,    // refused: the session token would travel in the clear
  };
  Kind kind = Kind::transport;
  QString description;
  int status = 0;  // the HTTP status when a reply arrived, else 0
};
