#include "platform/SocketConnection.h"

#include <QSocketNotifier>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// What is read at one turn of the event loop, at most: a peer that sends without pause cannot
// hold the loop, and the rest is read at the next turn.
constexpr size_t chunkSize = 4096;
constexpr int chunksPerTurn = 16;

}  // namespace

SocketConnection::SocketConnection(int descriptor, QObject* parent)
    : QObject(parent), descriptor_(descriptor) {
  reader_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
  connect(reader_, &QSocketNotifier::activated, this, [this] { readAvailable(); });
}

SocketConnection::~SocketConnection() {
  if (descriptor_ < 0) return;
  reader_->setEnabled(false);
  if (writer_) writer_->setEnabled(false);
  ::close(descriptor_);
}

void SocketConnection::readAvailable() {
  char buffer[chunkSize];
  for (int chunk = 0; chunk < chunksPerTurn && isOpen() && !finishing_; ++chunk) {
    const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
    if (got > 0) {
      if (received) received(QByteArrayView(buffer, got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    close();  // the end of the stream, or a failed connection
    return;
  }
}

void SocketConnection::finish(QByteArray reply) {
  if (!isOpen() || finishing_) return;
  finishing_ = true;
  reader_->setEnabled(false);
  drop();
  pending_ += reply;
  sendPending();
}

void SocketConnection::drop() {
  // Only what is there now, within the same bounds as a turn's reading.
  char buffer[chunkSize];
  for (int chunk = 0; chunk < chunksPerTurn; ++chunk) {
    const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
  }
}

void SocketConnection::sendPending() {
  while (!pending_.isEmpty()) {
    const ssize_t sent = ::send(descriptor_, pending_.constData(),
                                static_cast<size_t>(pending_.size()), MSG_NOSIGNAL);
    if (sent > 0) {
      pending_.remove(0, sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      close();  // the peer is gone
      return;
    }
    // The socket's buffer is full: the rest goes when it has room.
    if (!writer_) {
      writer_ = new QSocketNotifier(descriptor_, QSocketNotifier::Write, this);
      connect(writer_, &QSocketNotifier::activated, this, [this] { sendPending(); });
    }
    writer_->setEnabled(true);
    return;
  }
  if (writer_) writer_->setEnabled(false);
  if (finishing_) close();
}

void SocketConnection::close() {
  if (descriptor_ < 0) return;
  reader_->setEnabled(false);
  if (writer_) writer_->setEnabled(false);
  ::close(descriptor_);
  descriptor_ = -1;
  pending_.clear();
  deleteLater();
}

}  // namespace platform
