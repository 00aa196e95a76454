#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace platform {

class ReachabilitySerialQueue;

// The bits of a reachability flag set, with the values the Mac's reachability service uses.
namespace ReachabilityFlag {
inline constexpr quint32 transientConnection = 1;
inline constexpr quint32 reachable = 2;
inline constexpr quint32 connectionRequired = 4;
inline constexpr quint32 connectionOnTraffic = 8;
inline constexpr quint32 interventionRequired = 16;
inline constexpr quint32 connectionOnDemand = 32;
inline constexpr quint32 isLocalAddress = 65536;
inline constexpr quint32 isDirect = 131072;
}  // namespace ReachabilityFlag

// A reachability target: whether a network address can be reached now, as a flag set, and a
// report of every change. Reports run on the dispatch queue, and only while both a callback and
// a queue are set. A failed call leaves its error code in lastError().
class ReachabilityFlagSource {
 public:
  using Callback = std::function<void(quint32 flags)>;

  virtual ~ReachabilityFlagSource() = default;

  // Sets the function told about new flags; an empty one removes it.
  virtual bool setCallback(Callback callback) = 0;
  // Sets the queue the reports run on; nothing stops them.
  virtual bool setDispatchQueue(ReachabilitySerialQueue* queue) = 0;
  // Reads the flags now.
  virtual bool getFlags(quint32& flags) = 0;
  virtual int lastError() const = 0;

  using Factory = std::function<std::unique_ptr<ReachabilityFlagSource>(int* error)>;

  // A target for a socket address (a 16-byte IPv4 socket address) or a host name; nothing,
  // with the error code, when none can be made. On Linux both watch the kernel's routing table:
  // the flags say Reachable while an IPv4 default route leads through an interface that is up
  // and running, and every change of routes, addresses or links is looked at again.
  static std::unique_ptr<ReachabilityFlagSource> createWithAddress(const QByteArray& address,
                                                                   int* error = nullptr);
  static std::unique_ptr<ReachabilityFlagSource> createWithName(const QByteArray& name,
                                                                int* error = nullptr);

  // Tests replace the targets that both creators make (nothing: the system's again).
  static void setFactoryForTesting(Factory factory);
};

}  // namespace platform
