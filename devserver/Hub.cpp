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

std::vector<QByteArray> Hub::queueRedirectChain(const QByteArray& path, int hops, int status,
                                                DevServer::Reply last) {
  std::vector<QByteArray> chain{path};
  for (int hop = 1; hop <= hops; ++hop) {
    chain.push_back(path + "/hop-" + QByteArray::number(hop));
    queued[chain[hop - 1]].push_back(DevServer::Reply::redirect(status, chain[hop]));
  }
  queued[chain.back()].push_back(std::move(last));
  return chain;
}

void Hub::saveState() {
  if (!stateFile) return;
  QString error;
  // A failed save is only printed; the state in memory stays in use.
  if (!stateFile->save(state, &error))
    std::fprintf(stderr, "trevlin-devserver: %s\n", qPrintable(error));
}

}  // namespace devserver
