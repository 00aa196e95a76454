#include "platform/HttpTransport.h"

#include "platform/Bundle.h"
#include "platform/Module.h"

#include <QAbstractEventDispatcher>
#include <QObject>

#include <future>
#include <memory>
#include <mutex>
#include <utility>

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

void prepareHttpTransport() {
  // The load waits for the application to go idle the first time after this call. Loading
  // maps and relocates libraries, and that holds up the main thread's own page faults while it
  // lasts; during a start, the window would be shown about a millisecond later. Nothing is sent
  // before the token has been read anyway, and that takes longer.
  static bool asked = false;
  if (std::exchange(asked, true)) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) {
    moduleLoad(std::launch::async);
    return;
  }
  auto once = std::make_shared<QMetaObject::Connection>();
  *once = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [once] {
    QObject::disconnect(*once);
    moduleLoad(std::launch::async);
  });
}

std::unique_ptr<HttpTransport> makeHttpTransport() {
  HttpTransportModule* module = moduleLoad(std::launch::deferred).get();
  return module ? module->createTransport() : nullptr;
}

}  // namespace platform
