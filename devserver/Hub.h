#pragma once

#include "DevServer.h"
#include "ServiceState.h"

#include <QMutex>

#include <deque>
#include <map>

namespace devserver {

// What the server thread and the callers of DevServer share, behind one lock.
struct Hub {
  mutable QMutex mutex;
  DevServer::Config config;
  QUrl baseUrl;
  std::map<QByteArray, std::deque<DevServer::Reply>> queued;
  std::map<QByteArray, DevServer::Reply> sticky;
  std::vector<DevServer::Request> log;
  ServiceState state;

  // The scripted reply for a path, if any; a queued one is used up.
  std::optional<DevServer::Reply> takeScript(const QByteArray& path);
};

}  // namespace devserver
