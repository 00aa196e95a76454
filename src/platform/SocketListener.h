#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <sys/un.h>

class QSocketNotifier;

namespace platform {

// The address of a local (Unix) socket at `path`; nothing when the path is empty, holds a NUL or
// does not fit, with the reason (EINVAL or ENAMETOOLONG) in `error` when it is given.
std::optional<sockaddr_un> localSocketAddress(const QString& path, int* error = nullptr);

// A listening stream socket on the event loop of the thread it was made on. Each connection is
// accepted as it arrives and handed to the handler as a descriptor of its own, non-blocking and
// closed on exec, which the handler then owns.
class SocketListener : public QObject {
 public:
  using Handler = std::function<void(int descriptor)>;

  explicit SocketListener(Handler accepted, QObject* parent = nullptr);
  ~SocketListener() override;

  // Listens on a local (Unix) socket at `path`, after removing whatever entry a former listener
  // left there. The socket gets the access the process's umask gives.
  bool listenLocal(const QString& path);
  // Listens on 127.0.0.1 only, at a port the system chooses.
  bool listenLoopback();

  bool isListening() const { return descriptor_ >= 0; }
  // The port listened at on 127.0.0.1; 0 when not listening there.
  quint16 port() const { return port_; }
  // Why the last listen failed.
  QString errorString() const { return error_; }

  // Stops listening; the entry of a local socket is removed. Connections already handed over
  // stay open.
  void close();

 private:
  bool listenOn(int descriptor, const void* address, unsigned length);
  void acceptPending();

  Handler accepted_;
  int descriptor_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QByteArray localPath_;
  quint16 port_ = 0;
  QString error_;
};

}  // namespace platform
