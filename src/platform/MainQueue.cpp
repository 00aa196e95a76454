/*
 * Hands work to the event loop of the application object's thread, so that object must exist
 * first.
 */
#include "platform/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

void MainQueue::async(std::function<void()> work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void MainQueue::asyncAfter(int milliseconds, std::function<void()> work) {
  QObject* app = QCoreApplication::instance();
  // The timer is started from inside the queued call, on the application's thread, so the delay
  // counts from that turn.
  QMetaObject::invokeMethod(
      app,
      [app, milliseconds, work = std::move(work)]() mutable {
        QTimer::singleShot(milliseconds, app, std::move(work));
      },
      Qt::QueuedConnection);
}

QTimer* scheduledTimer(double intervalSeconds, bool repeats, std::function<void()> fire) {
  auto* timer = new QTimer(QCoreApplication::instance());
  // Fractions of a millisecond are cut off: 0.0015 seconds gives 1.
  timer->setInterval(static_cast<int>(intervalSeconds * 1000.0));
  timer->setSingleShot(!repeats);
  timer->setTimerType(Qt::CoarseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
  timer->start();
  return timer;
}

}  // namespace platform
