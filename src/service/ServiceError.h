#pragma once

#include <QString>

// Why a request brought no usable reply: what the HTTP client reports to a request's failure
// callback.
struct ServiceError {
  enum class Kind {
    transport,   // no whole reply: connection refused, reset or closed before the reply's end...
    emptyBody,   // a reply without a body (other than status 204 or 205)
    notJSON,     // a body that is not one JSON value, or nests too deep
    badAddress,  // the request's address does not parse
    noToken,     // not sent: signed in, but the session token could not be read in time
    insecure,    // refused: the session token would travel in the clear
    redirected,  // refused: a reply redirected the request to another origin
    timedOut,    // no whole reply within the request's deadline
    tooLarge,    // a body (or its gzip content) larger than the client reads
  };
  Kind kind = Kind::transport;
  QString description;
  int status = 0;  // the HTTP status when a reply arrived, else 0
};
