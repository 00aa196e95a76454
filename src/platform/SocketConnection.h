#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace platform {

// One connected stream socket on the event loop of the thread it was made on. What arrives is
// handed on as it is read and kept nowhere; what is sent goes out as the socket takes it. The
// connection closes when the peer ends the stream or the connection fails, and deletes itself
// (later) once closed.
class SocketConnection : public QObject {
 public:
  // Takes over `descriptor`, a connected socket in non-blocking mode.
  SocketConnection(int descriptor, QObject* parent);
  ~SocketConnection() override;

  // Called with each piece of data read, in order; it may send, finish or close.
  std::function<void(QByteArrayView data)> received;

  // Sends `reply`, then closes the connection. Nothing more is read: what the peer had sent
  // already is dropped first, so that the close ends the stream in order (a close with data
  // left unread would reset the connection instead).
  void finish(QByteArray reply);
  // Closes at once.
  void close();

  bool isOpen() const { return descriptor_ >= 0; }

 private:
  void readAvailable();
  void sendPending();
  void drop();

  int descriptor_;
  QSocketNotifier* reader_ = nullptr;
  QSocketNotifier* writer_ = nullptr;
  QByteArray pending_;
  bool finishing_ = false;
};

}  // namespace platform
