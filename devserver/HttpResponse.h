#pragma once

#include "DevServer.h"

namespace devserver {

// The bytes of an HTTP/1.1 response for a reply. `headOnly` leaves the body out (HEAD) while
// keeping its length; statuses that carry no body (1xx, 204, 304) never get one.
QByteArray serializeResponse(const DevServer::Reply& reply, bool keepAlive, bool headOnly);

QByteArray reasonPhrase(int status);

}  // namespace devserver
