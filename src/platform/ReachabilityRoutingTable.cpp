/*
 * Answers whether the machine has a usable IPv4 default route, once on request or again whenever
 * the kernel announces a change. A read dumps the routes over a fresh netlink socket and tests
 * them against the state of their interfaces. The flag source pairs a callback with a queue; while
 * both are set, a watcher on the queue's thread listens on its own netlink socket, takes the
 * messages merely as a signal, and has the table read again before the callback gets the flags.
 */
#include "platform/ReachabilityRoutingTable.h"

#include "platform/ReachabilityFlagSource.h"
#include "platform/ReachabilitySerialQueue.h"

#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// A file descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Gives up ownership: the caller must close the returned descriptor, and the -1 left behind
  // keeps the destructor from closing it too.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Turns the index into a name, because SIOCGIFFLAGS looks the interface up by name. The datagram
// socket is just a handle for the ioctl and sends nothing. A failed call, as for an interface that
// has vanished, counts as down.
bool interfaceIsUp(int index) {
  char name[IF_NAMESIZE] = {};
  if (!if_indextoname(static_cast<unsigned>(index), name)) return false;
  Descriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (probe.get() < 0) return false;
  ifreq request{};
  std::memcpy(request.ifr_name, name, sizeof name);
  if (::ioctl(probe.get(), SIOCGIFFLAGS, &request) < 0) return false;
  const auto flags = static_cast<unsigned>(request.ifr_flags);
  return (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
}

// The kernel's netlink macros are written with C casts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"

// Whether one route of a dump is a usable IPv4 default route.
bool isUsableDefaultRoute(const nlmsghdr* message) {
  const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(message));
  if (route->rtm_family != AF_INET || route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST)
    return false;
  if (route->rtm_flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)) return false;
  // The header field has only 8 bits; a larger table id, such as 1000, arrives whole in the
  // RTA_TABLE attribute, which then replaces this value.
  unsigned table = route->rtm_table;
  int outputInterface = 0;
  bool viaNexthopObject = false;
  std::vector<int> paths;
  int length = static_cast<int>(RTM_PAYLOAD(message));
  for (const rtattr* attribute = RTM_RTA(route); RTA_OK(attribute, length);
       attribute = RTA_NEXT(attribute, length)) {
    switch (attribute->rta_type) {
      case RTA_TABLE:
        std::memcpy(&table, RTA_DATA(attribute), sizeof table);
        break;
      case RTA_OIF:
        std::memcpy(&outputInterface, RTA_DATA(attribute), sizeof outputInterface);
        break;
      case RTA_NH_ID:
        viaNexthopObject = true;
        break;
      case RTA_MULTIPATH: {
        auto* hop = static_cast<const rtnexthop*>(RTA_DATA(attribute));
        auto left = static_cast<int>(RTA_PAYLOAD(attribute));
        // Both length checks are needed: a hop shorter than its header, a zero length above all,
        // could keep the loop from advancing, and one longer than what is left would be read past
        // the attribute.
        while (left >= static_cast<int>(sizeof(rtnexthop)) && hop->rtnh_len >= sizeof(rtnexthop) &&
               hop->rtnh_len <= left) {
          if (!(hop->rtnh_flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)))
            paths.push_back(hop->rtnh_ifindex);
          left -= RTNH_ALIGN(hop->rtnh_len);
          hop = RTNH_NEXT(hop);
        }
        break;
      }
      default:
        break;
    }
  }
  if (table == RT_TABLE_LOCAL) return false;
  if (outputInterface > 0) paths.push_back(outputInterface);
  for (int index : paths) {
    if (interfaceIsUp(index)) return true;
  }
  // A route through a nexthop object names no interface here; the kernel keeps it only while
  // its nexthop is usable.
  return paths.empty() && viaNexthopObject;
}

}  // namespace

std::optional<quint32> RoutingTable::reachabilityFlags() {
  Descriptor netlink(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (netlink.get() < 0) return std::nullopt;

  struct {
    nlmsghdr header;
    rtmsg route;
  } request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.route.rtm_family = AF_INET;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(netlink.get(), &request, request.header.nlmsg_len, 0,
               reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
    return std::nullopt;

  bool reachable = false;
  std::vector<char> buffer(32768);
  for (;;) {
    const ssize_t received = ::recv(netlink.get(), buffer.data(), buffer.size(), 0);
    if (received < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (received == 0) {
      // recv sets no errno when it returns 0, yet callers read errno after an empty result.
      errno = EPROTO;
      return std::nullopt;
    }
    auto left = static_cast<unsigned>(received);
    for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data()); NLMSG_OK(message, left);
         message = NLMSG_NEXT(message, left)) {
      // The dump can span several reads, so flags are returned only at the closing NLMSG_DONE; a
      // buffer that runs out before it leads to another recv.
      if (message->nlmsg_type == NLMSG_DONE) return reachable ? ReachabilityFlag::reachable : 0u;
      if (message->nlmsg_type == NLMSG_ERROR) {
        const auto* failure = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
        // The kernel sends errors negated, so -13 becomes errno 13; a zero, which is a plain
        // acknowledgement, is reported as EPROTO.
        errno = failure->error ? -failure->error : EPROTO;
        return std::nullopt;
      }
      if (message->nlmsg_type == RTM_NEWROUTE && !reachable)
        reachable = isUsableDefaultRoute(message);
    }
  }
}

#pragma GCC diagnostic pop

namespace {

// Listens for the kernel's announcements of changed links, addresses and routes, on the
// thread of the queue it was made on, and tells its owner after each batch.
class RoutingTableWatcher : public QObject {
 public:
  RoutingTableWatcher(int fd, std::function<void()> changed)
      : fd_(fd), changed_(std::move(changed)), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
  }
  ~RoutingTableWatcher() override {
    notifier_.setEnabled(false);
    ::close(fd_);
  }

  void stop() {
    stopped_ = true;
    notifier_.setEnabled(false);
  }

 private:
  // Empties the socket without looking at the messages, so a burst of, say, 20 announcements read
  // in one go causes a single changed_ call. The loop ends at EAGAIN, which MSG_DONTWAIT gives
  // once nothing is left.
  void drain() {
    if (stopped_) return;
    char buffer[8192];
    for (;;) {
      const ssize_t received = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (received > 0) continue;
      // ENOBUFS: announcements were lost; the table is read again below all the same.
      if (received < 0 && (errno == EINTR || errno == ENOBUFS)) continue;
      break;
    }
    if (!stopped_) changed_();
  }

  int fd_;
  std::function<void()> changed_;
  QSocketNotifier notifier_;
  bool stopped_ = false;
};

class RoutingTableFlagSource : public ReachabilityFlagSource {
 public:
  ~RoutingTableFlagSource() override { stopWatching(); }

  // The inner block releases callbackMutex_ before updateWatching, which locks it again through
  // hasCallback. Replacing one callback with another leaves a running watcher in place; an empty
  // callback stops it.
  bool setCallback(Callback callback) override {
    {
      std::lock_guard lock(callbackMutex_);
      callback_ = std::move(callback);
    }
    std::lock_guard lock(watchMutex_);
    return updateWatching();
  }

  bool setDispatchQueue(ReachabilitySerialQueue* queue) override {
    std::lock_guard lock(watchMutex_);
    if (queue != queue_) stopWatching();
    queue_ = queue;
    return updateWatching();
  }

  bool getFlags(quint32& flags) override {
    const auto read = RoutingTable::reachabilityFlags();
    if (!read) {
      lastError_ = errno;
      return false;
    }
    flags = *read;
    return true;
  }

  int lastError() const override { return lastError_; }

 private:
  bool hasCallback() {
    std::lock_guard lock(callbackMutex_);
    return static_cast<bool>(callback_);
  }

  // Watches while both a callback and a queue are set.
  bool updateWatching() {
    const bool wanted = queue_ && hasCallback();
    if (!wanted) {
      stopWatching();
      return true;
    }
    if (watcher_) return true;
    Descriptor fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (fd.get() < 0) {
      lastError_ = errno;
      return false;
    }
    sockaddr_nl groups{};
    groups.nl_family = AF_NETLINK;
    groups.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&groups), sizeof groups) < 0) {
      lastError_ = errno;
      return false;
    }
    const int descriptor = fd.release();
    RoutingTableWatcher* made = nullptr;
    // Built on the queue's thread so that the notifier fires there. sync blocks, so the captured
    // locals are still alive when the block runs and made is set afterwards. From here on the
    // watcher closes the descriptor.
    queue_->sync([&] { made = new RoutingTableWatcher(descriptor, [this] { report(); }); });
    watcher_ = made;
    watcherQueue_ = queue_;
    return true;
  }

  // Stops the watcher on its own queue. Called from another thread, sync waits for a report in
  // progress to end; called from within a report, it runs at once, and deleteLater keeps the
  // watcher alive until the drain still on the stack has returned.
  void stopWatching() {
    if (!watcher_) return;
    RoutingTableWatcher* watcher = watcher_;
    watcher_ = nullptr;
    watcherQueue_->sync([watcher] {
      watcher->stop();
      watcher->deleteLater();
    });
    watcherQueue_ = nullptr;
  }

  // On the queue, after the kernel announced a change.
  void report() {
    quint32 flags = 0;
    if (!getFlags(flags)) return;
    Callback callback;
    {
      // Copied under the lock but called outside it, because a callback that calls setCallback
      // would lock this non-recursive mutex again.
      std::lock_guard lock(callbackMutex_);
      callback = callback_;
    }
    if (callback) callback(flags);
  }

  std::mutex callbackMutex_;
  Callback callback_;
  std::mutex watchMutex_;
  ReachabilitySerialQueue* queue_ = nullptr;
  ReachabilitySerialQueue* watcherQueue_ = nullptr;
  RoutingTableWatcher* watcher_ = nullptr;
  std::atomic<int> lastError_{0};
};

ReachabilityFlagSource::Factory& testFactory() {
  static ReachabilityFlagSource::Factory factory;
  return factory;
}

}  // namespace

// A test factory, when set, takes over before the address is looked at. Otherwise the address must
// be 16 bytes with AF_INET, which is 2, in the second byte; it is checked but not passed on to the
// source.
std::unique_ptr<ReachabilityFlagSource> ReachabilityFlagSource::createWithAddress(
    const QByteArray& address, int* error) {
  if (testFactory()) return testFactory()(error);
  if (address.size() != 16 || address.at(1) != AF_INET) {
    if (error) *error = EINVAL;
    return nullptr;
  }
  return std::make_unique<RoutingTableFlagSource>();
}

// Without a test factory only an empty name is refused; the name is neither resolved nor passed
// on.
std::unique_ptr<ReachabilityFlagSource> ReachabilityFlagSource::createWithName(
    const QByteArray& name, int* error) {
  if (testFactory()) return testFactory()(error);
  if (name.isEmpty()) {
    if (error) *error = EINVAL;
    return nullptr;
  }
  return std::make_unique<RoutingTableFlagSource>();
}

// An empty factory restores the real sources.
void ReachabilityFlagSource::setFactoryForTesting(Factory factory) {
  testFactory() = std::move(factory);
}

}  // namespace platform
