#include "platform/HttpTransport.h"

#include "platform/Bundle.h"
#include "platform/Module.h"

#include <future>
#include <mutex>

namespace platform {

namespace {

HttpTransportModule* loadNetworkModule() {
  return loadModule<HttpTransportModule>(
      partCandidates(QStringLiteral(TREVLIN_NETWORK_MODULE_NAME),
                     QStringLiteral(TREVLIN_NETWORK_MODULE_PATH)),
      "network");
}

// The load, started once by whichever comes first: prepareHttpTransport() or the first
// transport. The thread is waited for before the process ends (the future's last owner does).
std::shared_future<HttpTransportModule*>& moduleLoad(std::launch how) {
  static std::once_flag started;
  static std::shared_future<HttpTransportModule*> load;
  std::call_once(started, [how] { load = std::async(how, loadNetworkModule).share(); });
  return load;
}

}  // namespace

void prepareHttpTransport() { moduleLoad(std::launch::async); }

std::unique_ptr<HttpTransport> makeHttpTransport() {
  HttpTransportModule* module = moduleLoad(std::launch::deferred).get();
  return module ? module->createTransport() : nullptr;
}

}  // namespace platform
