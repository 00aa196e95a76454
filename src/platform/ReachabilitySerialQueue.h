#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

namespace platform {

// How urgent the work of a queue is; it sets the priority of the queue's thread.
enum class QualityOfService { standard, userInteractive, userInitiated, utility, background };

// A serial work queue: blocks run one at a time, in order, on a thread of the queue's own (or,
// when the queue was given a target, on the target's thread). The reachability monitor reads
// the network flags and receives the system's reports on one.
class ReachabilitySerialQueue {
 public:
  ReachabilitySerialQueue(const QString& label,
                          QualityOfService quality = QualityOfService::standard,
                          std::shared_ptr<ReachabilitySerialQueue> target = nullptr);
  ~ReachabilitySerialQueue();
  ReachabilitySerialQueue(const ReachabilitySerialQueue&) = delete;
  ReachabilitySerialQueue& operator=(const ReachabilitySerialQueue&) = delete;

  const QString& label() const { return label_; }

  // Submits the block and returns at once.
  void async(std::function<void()> work);
  // Runs the block on the queue and returns when it is done; on the queue itself it runs at once
  // (a queue never waits for itself).
  void sync(const std::function<void()>& work);
  // Whether the caller runs on this queue.
  bool isCurrent() const;

  // An object that lives on the queue's thread: objects made inside a block belong to it, and
  // socket notifiers made there report on the queue.
  QObject* context() const;

 private:
  QString label_;
  std::shared_ptr<ReachabilitySerialQueue> target_;
  std::unique_ptr<QThread> thread_;
  QObject* context_ = nullptr;
};

}  // namespace platform
