#pragma once

// Starts the local server for a benchmark and points the request core at it.

#include "DevServer.h"
#include "common/Configuration.h"

#include <cstdio>

namespace bench {

// False, having said why, when the server did not start.
inline bool startAndUse(DevServer& server) {
  QString error;
  if (!server.start(&error)) {
    std::fprintf(stderr, "the local server did not start: %s\n", qPrintable(error));
    return false;
  }
  qputenv("TREVLIN_API_BASE_URL", server.apiBaseUrl().toString().toUtf8());
  qputenv("TREVLIN_DEFAULT_API_TOKEN", server.defaultToken());
  Configuration::reload();
  return true;
}

}  // namespace bench
