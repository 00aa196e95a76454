#pragma once

#include "platform/ReachabilityFlagSource.h"
#include "platform/ReachabilitySerialQueue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {
class NotificationCenter;
}

// Why a monitor could not be made or started, with the system's error code.
struct ReachabilityError {
  enum class Kind {
    failedToCreateWithAddress,
    failedToCreateWithHostname,
    unableToSetCallback,
    unableToSetDispatchQueue,
    unableToGetFlags,
  };
  Kind kind = Kind::unableToGetFlags;
  int code = 0;
  QByteArray address;  // the 16-byte socket address (failedToCreateWithAddress)
  QString hostname;    // failedToCreateWithHostname

  QString description() const;
};

class Reachability;

// How a monitor is made: its serial queue's quality of service and target queue, and where its
// announcements run (for example the main queue; empty: at once, on the queue that saw the
// change).
struct ReachabilityOptions {
  using NotificationQueue = std::function<void(std::function<void()>)>;
  platform::QualityOfService quality = platform::QualityOfService::standard;
  std::shared_ptr<platform::ReachabilitySerialQueue> targetQueue;
  NotificationQueue notificationQueue;
};

// What the system's callback holds: the monitor, weakly.
class ReachabilityWeakifier {
 public:
  explicit ReachabilityWeakifier(std::weak_ptr<Reachability> monitor)
      : reachability(std::move(monitor)) {}
  std::weak_ptr<Reachability> reachability;
};

// Watches whether the network can be reached (a reachability target for the IPv4 zero
// address): keeps the last flags the system reported, turns them into a connection kind, and on
// every change calls one of two closures and posts "reachabilityChanged" with the monitor as
// object. Monitors live in a std::shared_ptr (create() makes them so); whatever waits for one
// holds it weakly.
class Reachability : public QObject, public std::enable_shared_from_this<Reachability> {
  Q_OBJECT

 public:
  enum class Connection { unavailable, wifi, cellular };
  enum class NetworkStatus { notReachable, reachableViaWiFi, reachableViaWWAN };
  static QString description(Connection connection);
  static QString description(NetworkStatus status);

  using Announcement = std::function<void(Reachability&)>;
  using Options = ReachabilityOptions;
  using NotificationQueue = ReachabilityOptions::NotificationQueue;
  static NotificationQueue mainQueue();

  // A monitor for the IPv4 zero address; nothing (with the error) when none can be made.
  static std::shared_ptr<Reachability> create(Options options = {},
                                              ReachabilityError* error = nullptr);
  // A monitor for a host name.
  static std::shared_ptr<Reachability> create(const QString& hostname, Options options = {},
                                              ReachabilityError* error = nullptr);

  // The designated initialiser: a monitor over the given target.
  Reachability(std::unique_ptr<platform::ReachabilityFlagSource> target, Options options);
  ~Reachability() override;

  // Installs the system callback on the serial queue and reads the flags once (which announces
  // them). Nothing happens when it runs already. false, with the error, when it failed; the
  // monitoring is then undone.
  bool startMonitoring(ReachabilityError* error = nullptr);
  void endMonitoring();

  virtual Announcement whenReachable() const;
  virtual void setWhenReachable(Announcement announcement);
  virtual Announcement whenUnreachable() const;
  virtual void setWhenUnreachable(Announcement announcement);
  virtual bool allowsCellularConnection() const;
  virtual void setAllowsCellularConnection(bool allows);
  virtual platform::NotificationCenter& notificationCenter() const;
  virtual void setNotificationCenter(platform::NotificationCenter& center);

  virtual QString connectionText();
  virtual Connection currentStatus();
  // The kind of connection the last flags give (read once when there are none yet).
  virtual Connection currentConnection();

  bool isConnected() { return currentConnection() != Connection::unavailable; }
  bool isOnWiFi() { return currentConnection() == Connection::wifi; }
  bool isOnCellular() { return currentConnection() == Connection::cellular; }
  QString flagsDescription() const;

  static constexpr bool reachableOnWWAN = true;
  static constexpr bool isRunningOnDevice = true;
  bool notifierRunning() const { return notifierRunning_; }
  // The last flags read or reported; nothing before the first successful read.
  std::optional<quint32> flags() const;
  platform::ReachabilitySerialQueue& reachabilitySerialQueue() const { return *serialQueue_; }

 private:
  bool refreshFlags(ReachabilityError* error);
  // The change rule: store the new flags; announce when they differ from the stored ones.
  void storeFlags(quint32 flags);
  void notifyChange();
  void announce();

  mutable std::mutex closuresMutex_;
  Announcement whenReachable_;
  Announcement whenUnreachable_;
  bool allowsCellularConnection_ = true;
  platform::NotificationCenter* notificationCenter_;
  std::atomic<bool> notifierRunning_{false};
  std::unique_ptr<platform::ReachabilityFlagSource> reachabilityRef_;
  std::shared_ptr<platform::ReachabilitySerialQueue> serialQueue_;
  NotificationQueue notificationQueue_;
  // The flags (low 32 bits) and whether any were read (bit 32), as one word.
  std::atomic<quint64> flags_{0};
};
