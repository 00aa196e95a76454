#pragma once

#include "Hub.h"

#include <QObject>

class QTcpServer;

namespace devserver {

class Connection;

// The server's side on its own thread: accepts loopback connections, reads their requests,
// routes each to the control endpoints, a scripted reply, the service or the web pages, and
// writes the reply, after its delay when it has one. It never blocks its thread.
class ServerWorker : public QObject {
public:
  explicit ServerWorker(Hub& hub);
  ~ServerWorker() override;

  // Both run on the worker's thread.
  bool listen(quint16 port, QString* error, quint16* boundPort);
  void shutdown();

private:
  void accept();
  void pump(Connection* connection);
  DevServer::Reply route(const DevServer::Request& request);
  void deliver(Connection* connection, const DevServer::Reply& reply, bool keepAlive,
               bool headOnly);

  Hub& hub_;
  QTcpServer* server_ = nullptr;
  QString apiBase_;
};

}  // namespace devserver
