#pragma once

#include <QTimer>
#include <functional>

namespace platform {

// Work on the main thread's event loop, now (on a later turn) or after a delay. Callable from
// any thread.
namespace MainQueue {
void async(std::function<void()> work);
void asyncAfter(int milliseconds, std::function<void()> work);
}  // namespace MainQueue

// A repeating (or one-shot) timer on the main run loop. The timer belongs to the application
// object and runs until invalidated or until the process ends.
QTimer* scheduledTimer(double intervalSeconds, bool repeats, std::function<void()> fire);

}  // namespace platform
