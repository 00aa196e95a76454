#pragma once

#include <functional>

namespace platform {

// Ends the process at once with `status`: the application's terminate path does not run and
// its delegate is not told. Standard output and the preferences are written out first, so that
// nothing already logged or stored is lost, and zsh's private start-up folder is removed.
// Callers do nothing after the call.
void exitProcess(int status);

// Tests: `handler` runs in place of the end of the process (the preferences and standard output
// are still written out) and exitProcess returns. An empty handler restores the real end.
void setExitHandlerForTesting(std::function<void(int status)> handler);

}  // namespace platform
