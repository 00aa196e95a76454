#pragma once

// A peer of the program's listening sockets, on the system's own calls so that a test chooses
// every byte and every pause, and what the tests of those sockets check around them: which
// sockets a child process inherits, and how much memory a process holds.

#include "platform/SocketListener.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

// A blocking stream socket connected to a listener, each call given up after ten seconds;
// closed when destroyed.
class SocketPeer {
 public:
  static SocketPeer local(const QString& path) {
    const std::optional<sockaddr_un> address = platform::localSocketAddress(path);
    if (!address) return SocketPeer(-1);
    return connected(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), &*address, sizeof *address);
  }

  static SocketPeer loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return connected(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), &address, sizeof address);
  }

  SocketPeer(SocketPeer&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  SocketPeer& operator=(SocketPeer&&) = delete;
  ~SocketPeer() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool isConnected() const { return fd_ >= 0; }

  // Sends all of `data`; false when the listener stops taking it or is gone.
  bool send(QByteArrayView data) {
    while (!data.isEmpty()) {
      const ssize_t sent = ::send(fd_, data.data(), static_cast<size_t>(data.size()), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      data = data.sliced(sent);
    }
    return true;
  }

  // Sends `count` bytes `byte`, a piece at a time, so that the test itself holds little.
  bool sendRepeated(char byte, qsizetype count) {
    const QByteArray piece(64 * 1024, byte);
    for (; count > 0; count -= piece.size()) {
      if (!send(QByteArrayView(piece).first(std::min(count, piece.size())))) return false;
    }
    return true;
  }

  // Whether nothing has arrived yet and the stream has not ended.
  bool nothingArrived() const {
    char byte = 0;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
           (errno == EAGAIN || errno == EWOULDBLOCK);
  }

  // All that arrives until the listener ends the stream; nothing when it fails or does not end
  // it in time.
  std::optional<QByteArray> receiveToEnd() {
    QByteArray received;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) return received;
      received.append(buffer, got);
    }
  }

 private:
  explicit SocketPeer(int fd) : fd_(fd) {}

  static SocketPeer connected(int fd, const void* address, socklen_t length) {
    SocketPeer peer(fd);
    if (fd < 0) return peer;
    const timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, static_cast<const sockaddr*>(address), length) != 0) {
      ::close(fd);
      peer.fd_ = -1;
    }
    return peer;
  }

  int fd_ = -1;
};

// The inode number of a socket, as /proc names it ("socket:[inode]").
inline quint64 socketInode(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode) ? info.st_ino : 0;
}

// The inode numbers of this process's sockets whose own address `bound` accepts.
inline QSet<quint64> ownSockets(const std::function<bool(const sockaddr_storage&)>& bound) {
  QSet<quint64> inodes;
  for (const QString& entry :
       QDir(QStringLiteral("/proc/self/fd"))
           .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const int fd = entry.toInt();
    const quint64 inode = socketInode(fd);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (inode && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        bound(address))
      inodes.insert(inode);
  }
  return inodes;
}

// This process's sockets bound to the local socket at `path`: its listener and the connections
// it took.
inline QSet<quint64> ownLocalSockets(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  return ownSockets([&](const sockaddr_storage& address) {
    const auto& local = reinterpret_cast<const sockaddr_un&>(address);
    return local.sun_family == AF_UNIX && name == local.sun_path;
  });
}

// This process's sockets bound to 127.0.0.1 at `port`: its listener and the connections it took.
inline QSet<quint64> ownLoopbackSockets(quint16 port) {
  return ownSockets([&](const sockaddr_storage& address) {
    const auto& inet = reinterpret_cast<const sockaddr_in&>(address);
    return inet.sin_family == AF_INET && inet.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
           ntohs(inet.sin_port) == port;
  });
}

// The inode numbers of the sockets that a child process started now holds from this one.
inline QSet<quint64> socketsAChildInherits() {
  QProcess child;
  child.start(QStringLiteral("/bin/ls"), {QStringLiteral("-l"), QStringLiteral("/proc/self/fd")});
  child.waitForFinished();
  QSet<quint64> inodes;
  static const QRegularExpression socket(QStringLiteral("socket:\\[(\\d+)\\]"));
  const QString listing = QString::fromLocal8Bit(child.readAllStandardOutput());
  for (const QRegularExpressionMatch& match : socket.globalMatch(listing))
    inodes.insert(match.captured(1).toULongLong());
  return inodes;
}

// Whether a child process would inherit none of `own`, after checking that it sees a socket left
// open on exec (so that the answer can be no).
inline ::testing::AssertionResult noneReachesAChild(const QSet<quint64>& own) {
  int open[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, open) != 0)
    return ::testing::AssertionFailure() << "no socket pair: " << std::strerror(errno);
  const QSet<quint64> inherited = socketsAChildInherits();
  const bool seen = inherited.contains(socketInode(open[0]));
  ::close(open[0]);
  ::close(open[1]);
  if (!seen) return ::testing::AssertionFailure() << "the check does not see inherited sockets";
  if (inherited.intersects(own)) return ::testing::AssertionFailure() << "a child inherits one";
  return ::testing::AssertionSuccess();
}

// The resident memory of a process, in KiB; -1 when it cannot be read.
inline qint64 residentKiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}
