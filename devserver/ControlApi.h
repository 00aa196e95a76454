#pragma once

#include "Hub.h"

namespace devserver {

inline constexpr char kControlPrefix[] = "/__control/";

// The control endpoints for out-of-process tests: scripting replies, reading the request log
// and seeding the service's state. Bodies and replies are JSON.
DevServer::Reply handleControlRequest(Hub& hub, const DevServer::Request& request);

// The answer to a control request that may not go through: every control endpoint is unknown
// while the endpoints are off (no key), and a request without the key is forbidden. None when
// the request carries the key.
std::optional<DevServer::Reply> controlRefusal(const QByteArray& key,
                                               const DevServer::Request& request);

}  // namespace devserver
