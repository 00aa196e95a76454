#pragma once

#include "platform/ReachabilityFlagSource.h"
#include "platform/ReachabilitySerialQueue.h"

#include <QThread>
#include <memory>
#include <mutex>
#include <vector>

// A network whose reachability flags the test sets. Every target made while it is installed
// reads its flags and, while a callback and a queue are set, is told of each change on its
// queue, as the system does. Failures of each call can be asked for.
class FakeNetwork : public std::enable_shared_from_this<FakeNetwork> {
 public:
  struct Failures {
    bool create = false;
    bool setCallback = false;
    bool setQueue = false;
    bool getFlags = false;
  };

  static std::shared_ptr<FakeNetwork> install(quint32 flags) {
    auto network = std::make_shared<FakeNetwork>(flags);
    std::weak_ptr<FakeNetwork> weak = network;
    platform::ReachabilityFlagSource::setFactoryForTesting(
        [weak](int* error) -> std::unique_ptr<platform::ReachabilityFlagSource> {
          auto shared = weak.lock();
          if (!shared || shared->failures.create) {
            if (error) *error = 1001;
            return nullptr;
          }
          return std::make_unique<Source>(shared);
        });
    return network;
  }

  explicit FakeNetwork(quint32 flags) : flags_(flags) {}
  ~FakeNetwork() { platform::ReachabilityFlagSource::setFactoryForTesting({}); }

  Failures failures;

  quint32 flags() const {
    std::lock_guard lock(mutex_);
    return flags_;
  }
  int reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }
  QThread* lastReadThread() const {
    std::lock_guard lock(mutex_);
    return lastReadThread_;
  }

  // The network changes: every watching target reports the new flags on its queue.
  void change(quint32 flags) {
    std::vector<Source*> watching;
    {
      std::lock_guard lock(mutex_);
      flags_ = flags;
      watching = sources_;
    }
    for (Source* source : watching) source->report(flags);
  }
  // A report of unchanged flags, as the system sometimes sends.
  void reportAgain() { change(flags()); }

 private:
  class Source : public platform::ReachabilityFlagSource {
   public:
    explicit Source(std::shared_ptr<FakeNetwork> network) : network_(std::move(network)) {
      std::lock_guard lock(network_->mutex_);
      network_->sources_.push_back(this);
    }
    ~Source() override {
      std::lock_guard lock(network_->mutex_);
      std::erase(network_->sources_, this);
    }
    bool setCallback(Callback callback) override {
      if (callback && network_->failures.setCallback) return fail();
      std::lock_guard lock(mutex_);
      callback_ = std::move(callback);
      return true;
    }
    bool setDispatchQueue(platform::ReachabilitySerialQueue* queue) override {
      if (queue && network_->failures.setQueue) return fail();
      std::lock_guard lock(mutex_);
      queue_ = queue;
      return true;
    }
    bool getFlags(quint32& flags) override {
      std::lock_guard lock(network_->mutex_);
      ++network_->reads_;
      network_->lastReadThread_ = QThread::currentThread();
      if (network_->failures.getFlags) {
        error_ = 1002;
        return false;
      }
      flags = network_->flags_;
      return true;
    }
    int lastError() const override { return error_; }

    void report(quint32 flags) {
      std::lock_guard lock(mutex_);
      if (!callback_ || !queue_) return;
      queue_->async([callback = callback_, flags] { callback(flags); });
    }

   private:
    bool fail() {
      error_ = 1003;
      return false;
    }
    std::shared_ptr<FakeNetwork> network_;
    std::mutex mutex_;
    Callback callback_;
    platform::ReachabilitySerialQueue* queue_ = nullptr;
    int error_ = 0;
  };

  mutable std::mutex mutex_;
  quint32 flags_;
  int reads_ = 0;
  QThread* lastReadThread_ = nullptr;
  std::vector<Source*> sources_;
};
