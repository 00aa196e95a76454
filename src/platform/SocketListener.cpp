#include "platform/SocketListener.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int backlog = 50;
// Connections taken at one turn of the event loop; any more are taken at the next turn, so that
// a burst of peers cannot hold the loop.
constexpr int acceptsPerTurn = 64;
// Out of descriptors or memory, the pending connections cannot be taken yet: the listener
// rests this long instead of being woken at once again for the same connections.
constexpr int restMs = 100;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

std::optional<sockaddr_un> localSocketAddress(const QString& path, int* error) {
  const QByteArray name = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  int invalid = 0;
  if (name.isEmpty() || name.contains('\0'))
    invalid = EINVAL;
  else if (static_cast<size_t>(name.size()) >= sizeof address.sun_path)
    invalid = ENAMETOOLONG;
  if (invalid != 0) {
    if (error) *error = invalid;
    return std::nullopt;
  }
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
  return address;
}

SocketListener::SocketListener(Handler accepted, QObject* parent)
    : QObject(parent), accepted_(std::move(accepted)) {}

SocketListener::~SocketListener() { close(); }

bool SocketListener::listenLocal(const QString& path) {
  close();
  const QByteArray name = QFile::encodeName(path);
  if (!name.isEmpty()) ::unlink(name.constData());  // left by an earlier listener
  int invalid = 0;
  const std::optional<sockaddr_un> address = localSocketAddress(path, &invalid);
  if (!address) {
    error_ = systemError(invalid);
    return false;
  }
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    error_ = systemError(errno);
    return false;
  }
  const auto length = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
  if (!listenOn(descriptor, &*address, length)) return false;
  localPath_ = name;
  return true;
}

bool SocketListener::listenLoopback() {
  close();
  const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    error_ = systemError(errno);
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // the system's choice
  if (!listenOn(descriptor, &address, sizeof address)) return false;
  socklen_t length = sizeof address;
  if (::getsockname(descriptor_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error_ = systemError(errno);
    close();
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

bool SocketListener::listenOn(int descriptor, const void* address, unsigned length) {
  if (::bind(descriptor, static_cast<const sockaddr*>(address), length) != 0 ||
      ::listen(descriptor, backlog) != 0) {
    error_ = systemError(errno);
    ::close(descriptor);
    return false;
  }
  descriptor_ = descriptor;
  error_.clear();
  notifier_ = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { acceptPending(); });
  return true;
}

void SocketListener::acceptPending() {
  for (int taken = 0; taken < acceptsPerTurn && descriptor_ >= 0; ++taken) {
    const int connection = ::accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection >= 0) {
      accepted_(connection);
      continue;
    }
    switch (errno) {
      case EINTR:
      // The peer gave up before it was taken, or its connection failed on the way (Linux hands
      // such network errors of a pending connection to accept): the next one is taken.
      case ECONNABORTED:
      case EPROTO:
      case ENOPROTOOPT:
      case ENETDOWN:
      case ENONET:
      case EHOSTDOWN:
      case EHOSTUNREACH:
      case ENETUNREACH:
      case EOPNOTSUPP:
        continue;
      case EMFILE:
      case ENFILE:
      case ENOBUFS:
      case ENOMEM:
        notifier_->setEnabled(false);
        QTimer::singleShot(restMs, this, [this] {
          if (notifier_) notifier_->setEnabled(true);
        });
        return;
      default:  // EAGAIN: none left
        return;
    }
  }
}

void SocketListener::close() {
  if (notifier_) {
    // Disabled before the descriptor is closed; deleted later, as this may run from its own
    // activation.
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
  }
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  if (!localPath_.isEmpty()) ::unlink(localPath_.constData());
  localPath_.clear();
  port_ = 0;
}

}  // namespace platform
