/*
 * Turns the flags of a reachability target into a connection kind and announces when they change.
 * startMonitoring() installs the callback, puts the target on the serial queue and reads the flags
 * once. Both the callback and refreshFlags() pass their result to storeFlags(), which has
 * notifyChange() schedule announce() when the flags are new. The flags live in one atomic word
 * that readers load without a lock, while the two closures are guarded by a mutex. The callback
 * and waiting announcements hold the monitor weakly and do nothing once it is gone.
 */
#include "service/Reachability.h"

#include "common/PreferenceKeys.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <sys/socket.h>
#include <QThread>

namespace {

// Sits just above the 32 flag bits, so "read, with no flag set" (0x100000000) differs from "never
// read" (0).
constexpr quint64 presentBit = quint64(1) << 32;

// The system's way to own a monitor: the last owner lets it go on the thread it belongs to.
std::shared_ptr<Reachability> own(Reachability* monitor) {
  return std::shared_ptr<Reachability>(monitor, [](Reachability* released) {
    // The last owner may be the callback or an announcement on another thread, which only locked
    // the monitor for a moment. deleteLater() then leaves the destructor to the event loop of the
    // monitor's own thread.
    if (released->thread() == QThread::currentThread())
      delete released;
    else
      released->deleteLater();
  });
}

QByteArray zeroAddress() {
  // Sixteen zero bytes with the structure's own length in byte 0 and the address family in byte 1;
  // port and IPv4 address stay zero.
  QByteArray address(16, '\0');
  address[0] = 16;
  address[1] = AF_INET;
  return address;
}

}  // namespace

QString ReachabilityError::description() const {
  switch (kind) {
    case Kind::failedToCreateWithAddress:
      return QStringLiteral("failed to create a reachability target for the address %1 (error %2)")
          .arg(QString::fromLatin1(address.toHex()))
          .arg(code);
    case Kind::failedToCreateWithHostname:
      return QStringLiteral("failed to create a reachability target for %1 (error %2)")
          .arg(hostname)
          .arg(code);
    case Kind::unableToSetCallback:
      return QStringLiteral("unable to set the reachability callback (error %1)").arg(code);
    case Kind::unableToSetDispatchQueue:
      return QStringLiteral("unable to set the reachability queue (error %1)").arg(code);
    case Kind::unableToGetFlags:
      return QStringLiteral("unable to get the reachability flags (error %1)").arg(code);
  }
  return {};
}

QString Reachability::description(Connection connection) {
  switch (connection) {
    case Connection::unavailable:
      return QStringLiteral("No Connection");
    case Connection::wifi:
      return QStringLiteral("WiFi");
    case Connection::cellular:
      return QStringLiteral("Cellular");
  }
  return {};
}

QString Reachability::description(NetworkStatus status) {
  switch (status) {
    case NetworkStatus::notReachable:
      return QStringLiteral("No Connection");
    case NetworkStatus::reachableViaWiFi:
      return QStringLiteral("WiFi");
    case NetworkStatus::reachableViaWWAN:
      return QStringLiteral("Cellular");
  }
  return {};
}

// Work given to the returned function is queued on the main queue, so announcements do not run
// inside storeFlags().
Reachability::NotificationQueue Reachability::mainQueue() {
  return [](std::function<void()> work) { platform::MainQueue::async(std::move(work)); };
}

std::shared_ptr<Reachability> Reachability::create(Options options, ReachabilityError* error) {
  const QByteArray address = zeroAddress();
  int code = 0;
  auto target = platform::ReachabilityFlagSource::createWithAddress(address, &code);
  if (!target) {
    // The error is written only on failure and only when the caller passed a place for it; the
    // unused hostname stays empty.
    if (error) *error = {ReachabilityError::Kind::failedToCreateWithAddress, code, address, {}};
    return nullptr;
  }
  return own(new Reachability(std::move(target), std::move(options)));
}

std::shared_ptr<Reachability> Reachability::create(const QString& hostname, Options options,
                                                   ReachabilityError* error) {
  int code = 0;
  auto target = platform::ReachabilityFlagSource::createWithName(hostname.toUtf8(), &code);
  if (!target) {
    if (error) *error = {ReachabilityError::Kind::failedToCreateWithHostname, code, {}, hostname};
    return nullptr;
  }
  return own(new Reachability(std::move(target), std::move(options)));
}

Reachability::Reachability(std::unique_ptr<platform::ReachabilityFlagSource> target,
                           Options options)
    : notificationCenter_(&platform::NotificationCenter::defaultCenter()),
      reachabilityRef_(std::move(target)),
      serialQueue_(std::make_shared<platform::ReachabilitySerialQueue>(
          QStringLiteral("reachability.monitor"), options.quality, std::move(options.targetQueue))),
      notificationQueue_(std::move(options.notificationQueue)) {}

Reachability::~Reachability() {
  // Must come first: endMonitoring() calls into the target, which the next step destroys.
  endMonitoring();
  // The target stops reporting before its queue goes.
  reachabilityRef_.reset();
  serialQueue_.reset();
}

bool Reachability::startMonitoring(ReachabilityError* error) {
  // A second start leaves the installed callback, the flags and the caller's error as they are.
  if (notifierRunning_) return true;
  // The callback owns the holder; the holder reaches the monitor only while it exists.
  auto weakifier = std::make_shared<ReachabilityWeakifier>(weak_from_this());
  const bool callbackSet = reachabilityRef_->setCallback([weakifier](quint32 flags) {
    if (auto monitor = weakifier->reachability.lock()) monitor->storeFlags(flags);
  });
  if (!callbackSet) {
    // The code is read before endMonitoring() makes its own calls on the same target, so that it
    // belongs to the step that failed.
    const int code = reachabilityRef_->lastError();
    endMonitoring();
    if (error) *error = {ReachabilityError::Kind::unableToSetCallback, code, {}, {}};
    return false;
  }
  if (!reachabilityRef_->setDispatchQueue(serialQueue_.get())) {
    const int code = reachabilityRef_->lastError();
    endMonitoring();
    if (error) *error = {ReachabilityError::Kind::unableToSetDispatchQueue, code, {}, {}};
    return false;
  }
  // refreshFlags() has already undone the monitoring and filled in the error when it returns
  // false.
  if (!refreshFlags(error)) return false;
  notifierRunning_ = true;
  return true;
}

// Also runs for a monitor that never started, from the destructor and from failed starts. The
// stored flags are kept, so flags() goes on giving the last known value.
void Reachability::endMonitoring() {
  reachabilityRef_->setCallback({});
  reachabilityRef_->setDispatchQueue(nullptr);
  notifierRunning_ = false;
}

bool Reachability::refreshFlags(ReachabilityError* error) {
  bool read = false;
  int code = 0;
  // Reading on the serial queue puts this read in line with the other work there. The block may
  // capture locals by reference because sync() returns only after it has run.
  serialQueue_->sync([&] {
    quint32 flags = 0;
    read = reachabilityRef_->getFlags(flags);
    if (!read) {
      code = reachabilityRef_->lastError();
      // A failed read stops the monitoring as well, even one asked for by currentConnection();
      // startMonitoring() can then install everything again.
      endMonitoring();
      return;
    }
    storeFlags(flags);
  });
  if (!read && error) *error = {ReachabilityError::Kind::unableToGetFlags, code, {}, {}};
  return read;
}

void Reachability::storeFlags(quint32 flags) {
  // The exchange stores the new word and yields the old one in a single step. A first read of
  // flags 0 finds the word 0 without presentBit and announces; a second 0 finds equal flags and
  // stays silent. Flags are compared, not connection kinds, so two announcements in a row may give
  // the same kind.
  const quint64 stored = flags_.exchange(presentBit | flags);
  if (!(stored & presentBit) || static_cast<quint32>(stored) != flags) notifyChange();
}

void Reachability::notifyChange() {
  // Held weakly so that a waiting announcement does not keep the monitor alive; the lock inside
  // keeps it alive while announce() runs.
  std::weak_ptr<Reachability> weakMonitor = weak_from_this();
  auto announcement = [weakMonitor] {
    if (auto monitor = weakMonitor.lock()) monitor->announce();
  };
  if (notificationQueue_)
    notificationQueue_(std::move(announcement));
  else
    announcement();
}

void Reachability::announce() {
  // The kind is worked out when the announcement runs, not when the change was seen, so a delayed
  // one reports the newest flags. The closure is called before the notification is posted.
  const Announcement closure =
      currentConnection() == Connection::unavailable ? whenUnreachable() : whenReachable();
  if (closure) closure(*this);
  notificationCenter().post(NotificationName::reachabilityChanged,
                            platform::notificationObject(this));
}

Reachability::Announcement Reachability::whenReachable() const {
  // Returns a copy made under the lock. announce() calls that copy after the lock is released, so
  // a closure may replace itself through the setter without deadlock.
  std::lock_guard lock(closuresMutex_);
  return whenReachable_;
}

void Reachability::setWhenReachable(Announcement announcement) {
  std::lock_guard lock(closuresMutex_);
  whenReachable_ = std::move(announcement);
}

Reachability::Announcement Reachability::whenUnreachable() const {
  std::lock_guard lock(closuresMutex_);
  return whenUnreachable_;
}

void Reachability::setWhenUnreachable(Announcement announcement) {
  std::lock_guard lock(closuresMutex_);
  whenUnreachable_ = std::move(announcement);
}

bool Reachability::allowsCellularConnection() const { return allowsCellularConnection_; }

void Reachability::setAllowsCellularConnection(bool allows) { allowsCellularConnection_ = allows; }

platform::NotificationCenter& Reachability::notificationCenter() const {
  return *notificationCenter_;
}

void Reachability::setNotificationCenter(platform::NotificationCenter& center) {
  notificationCenter_ = &center;
}

QString Reachability::connectionText() { return description(currentConnection()); }

Reachability::Connection Reachability::currentStatus() { return currentConnection(); }

Reachability::Connection Reachability::currentConnection() {
  // Without flags yet, one read is tried and its error dropped. If it succeeds it passes through
  // storeFlags() and so announces too; if it fails the answer is unavailable.
  if (!flags()) refreshFlags(nullptr);
  const auto current = flags();
  if (!current) return Connection::unavailable;
  using namespace platform::ReachabilityFlag;
  const quint32 bits = *current;
  if (!(bits & reachable)) return Connection::unavailable;
  // A connection that still has to be set up counts when traffic or demand brings it up without
  // the user. For example, reachable, connectionRequired and connectionOnDemand give wifi; adding
  // interventionRequired makes it unavailable.
  if ((bits & (connectionOnTraffic | connectionOnDemand)) && !(bits & interventionRequired))
    return Connection::wifi;
  if (!(bits & connectionRequired)) return Connection::wifi;
  return Connection::unavailable;
}

std::optional<quint32> Reachability::flags() const {
  // A single load, so presence and flags come from the same store; the cast below drops bit 32.
  const quint64 word = flags_.load();
  if (!(word & presentBit)) return std::nullopt;
  return static_cast<quint32>(word);
}

QString Reachability::flagsDescription() const {
  const auto current = flags();
  if (!current) return QStringLiteral("unavailable flags");
  using namespace platform::ReachabilityFlag;
  const quint32 bits = *current;
  // Gives the letter for a set bit and a dash for a clear one, so the text has a fixed width:
  // reachable alone gives "-R -------".
  auto mark = [bits](quint32 bit, char letter) {
    return QChar::fromLatin1(bits & bit ? letter : '-');
  };
  QString text;
  text += u'-';
  text += mark(reachable, 'R');
  text += u' ';
  text += mark(connectionRequired, 'c');
  text += mark(transientConnection, 't');
  text += mark(interventionRequired, 'i');
  text += mark(connectionOnTraffic, 'C');
  text += mark(connectionOnDemand, 'D');
  text += mark(isLocalAddress, 'l');
  text += mark(isDirect, 'd');
  return text;
}
