#pragma once

#include "platform/HttpTransportBackend.h"

#include <memory>

namespace platform {

// Loads the network module on a thread of its own, once, as soon as the calling thread's event
// loop next goes idle: a caller that knows a request is coming soon lets the module load while
// the main thread goes on. Called on the main thread.
void prepareHttpTransport();

// A transport with cookies of its own, on the main thread; nullptr when the network module
// could not be loaded (said once on standard error). Waits for a load under way.
std::unique_ptr<HttpTransport> makeHttpTransport();

}  // namespace platform
