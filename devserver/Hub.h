#pragma once

#include "DevServer.h"
#include "ServiceState.h"
#include "StateFile.h"

#include <QMutex>

#include <deque>
#include <map>
#include <memory>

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
  std::unique_ptr<StateFile> stateFile;  // none: the state lives only as long as the server

  // Writes the state to its file, if it has one and the state changed; the lock is held.
  void saveState();

  // See DevServer::queueRedirectChain; the lock is held.
  std::vector<QByteArray> queueRedirectChain(const QByteArray& path, int hops, int status,
                                             DevServer::Reply last);

  // The scripted reply for a path, if any; a queued one is used up.
  std::optional<DevServer::Reply> takeScript(const QByteArray& path);
};

}  // namespace devserver
