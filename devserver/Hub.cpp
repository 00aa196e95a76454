/*
 * Picks scripted replies and saves the state; neither function locks the mutex, so the caller must
 * hold it.
 */
#include "Hub.h"

#include <cstdio>

namespace devserver {

std::optional<DevServer::Reply> Hub::takeScript(const QByteArray& path) {
  const auto queue = queued.find(path);
  if (queue != queued.end() && !queue->second.empty()) {
    DevServer::Reply reply = std::move(queue->second.front());
    queue->second.pop_front();
    return reply;
  }
  const auto stickyReply = sticky.find(path);
  // Copied, not moved, so it can be served again.
  if (stickyReply != sticky.end()) return stickyReply->second;
  return std::nullopt;
}

void Hub::saveState() {
  if (!stateFile) return;
  QString error;
  // A failed save is only printed; the state in memory stays in use.
  if (!stateFile->save(state, &error))
    std::fprintf(stderr, "trevlin-devserver: %s\n", qPrintable(error));
}

}  // namespace devserver
