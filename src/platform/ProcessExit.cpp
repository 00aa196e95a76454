#include "platform/ProcessExit.h"

#include "platform/MacPaths.h"
#include "platform/UserDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

namespace {
std::function<void(int)>& exitHandler() {
  static std::function<void(int)> handler;
  return handler;
}
}  // namespace

void exitProcess(int status) {
  UserDefaults::standard().synchronize();
  MacPaths::removeEmptyStartupFolder();
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  if (const auto& handler = exitHandler()) {
    handler(status);
    return;
  }
  // No static destructor or exit handler runs: the widgets and the event loop are still alive.
  std::_Exit(status);
}

void setExitHandlerForTesting(std::function<void(int status)> handler) {
  exitHandler() = std::move(handler);
}

}  // namespace platform
