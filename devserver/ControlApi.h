#pragma once

#include "Hub.h"

namespace devserver {

inline constexpr char kControlPrefix[] = "/__control/";

// The control endpoints for out-of-process tests: scripting replies, reading the request log
// and seeding the service's state. Bodies and replies are JSON.
DevServer::Reply handleControlRequest(Hub& hub, const DevServer::Request& request);

}  // namespace devserver
