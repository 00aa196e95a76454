#pragma once

#include "DevServer.h"

namespace devserver {

// The bytes of an HTTP/1.1 response for a reply. `headOnly` leaves the body out (HEAD) while
// keeping its length; statuses that carry no body (1xx, 204, 304) never get one. `endsEarly`,
// when given, tells whether the body stops short of what the head announces.
QByteArray serializeResponse(const DevServer::Reply& reply, bool keepAlive, bool headOnly,
                             bool* endsEarly = nullptr);

QByteArray reasonPhrase(int status);

}  // namespace devserver
