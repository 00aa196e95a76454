/*
 * Runs blocks in turn on the event loop of one thread by posting them to a QObject that lives
 * there. A queue without a target starts its own thread and ends it in the destructor; one with a
 * target posts to the target's context and keeps the target alive through its shared pointer.
 */
#include "platform/ReachabilitySerialQueue.h"

#include <QMetaObject>

namespace platform {

namespace {
QThread::Priority priorityOf(QualityOfService quality) {
  switch (quality) {
    case QualityOfService::userInteractive:
      return QThread::HighestPriority;
    case QualityOfService::userInitiated:
      return QThread::HighPriority;
    case QualityOfService::utility:
      return QThread::LowPriority;
    case QualityOfService::background:
      return QThread::LowestPriority;
    case QualityOfService::standard:
      break;
  }
  return QThread::NormalPriority;
}
}  // namespace

ReachabilitySerialQueue::ReachabilitySerialQueue(const QString& label, QualityOfService quality,
                                                 std::shared_ptr<ReachabilitySerialQueue> target)
    : label_(label), target_(std::move(target)) {
  // quality has no effect here: blocks run at the priority of the target's thread.
  if (target_) {
    context_ = target_->context();
    return;
  }
  thread_ = std::make_unique<QThread>();
  thread_->setObjectName(label_);
  context_ = new QObject;
  context_->moveToThread(thread_.get());
  QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
  thread_->start(priorityOf(quality));
}

ReachabilitySerialQueue::~ReachabilitySerialQueue() {
  if (!thread_) return;
  // The thread's last turn deletes the context and whatever was left to be deleted later.
  thread_->quit();
  // A QThread must not be destroyed while it is still running.
  thread_->wait();
}

void ReachabilitySerialQueue::async(std::function<void()> work) {
  QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

void ReachabilitySerialQueue::sync(const std::function<void()>& work) {
  // A blocking queued call from the queue's own thread would wait for itself forever.
  if (isCurrent()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(context_, work, Qt::BlockingQueuedConnection);
}

bool ReachabilitySerialQueue::isCurrent() const {
  return context_ && context_->thread() == QThread::currentThread();
}

QObject* ReachabilitySerialQueue::context() const { return context_; }

}  // namespace platform
