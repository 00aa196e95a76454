/*
 * Keeps registrations in one vector, in the order they were made, and post runs the matching
 * handlers in that order before it returns. Observers are held weakly, so entries of destroyed
 * observers linger until the next post or removeObserver sweeps them out. The vector has no lock,
 * so calls must not overlap on different threads.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, const QObject* object,
                                     Handler handler) {
  if (!observer || !handler) return;
  registrations_.push_back({observer, name, object, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject* observer) {
  std::erase_if(registrations_, [observer](const Registration& r) {
    return !r.observer || r.observer == observer;
  });
}

void NotificationCenter::post(const QString& name, const QVariant& object) {
  std::erase_if(registrations_, [](const Registration& r) { return !r.observer; });
  const Notification notification{name, object};
  // Handlers may register or post in turn: deliver to the registrations made before this post.
  const auto snapshot = registrations_;
  for (const auto& registration : snapshot) {
    // An earlier handler in this loop may have destroyed this observer, which nulls the copy's
    // pointer too.
    if (registration.name != name || !registration.observer) continue;
    if (registration.object && registration.object != notification.objectAsQObject()) continue;
    registration.handler(notification);
  }
}

}  // namespace platform
