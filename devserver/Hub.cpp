#include "Hub.h"

namespace devserver {

std::optional<DevServer::Reply> Hub::takeScript(const QByteArray& path) {
  const auto queue = queued.find(path);
  if (queue != queued.end() && !queue->second.empty()) {
    DevServer::Reply reply = std::move(queue->second.front());
    queue->second.pop_front();
    return reply;
  }
  const auto stickyReply = sticky.find(path);
  if (stickyReply != sticky.end()) return stickyReply->second;
  return std::nullopt;
}

}  // namespace devserver
