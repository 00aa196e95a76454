/*
 * Checks that post calls the matching observers before it returns, choosing them by name and,
 * where a registration gives one, by sender. Each test has a center of its own, so no registration
 * carries over.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(NotificationCenter, deliversSynchronouslyByNameAndSender) {
  platform::NotificationCenter center;
  QObject observer;
  QObject monitor;
  QObject otherMonitor;
  QStringList got;
  center.addObserver(&observer, "pin_protection_off",
                     [&](const platform::Notification& n) { got << "pin:" + n.object.toString(); });
  center.addObserver(&observer, "reachabilityChanged", &monitor,
                     [&](const platform::Notification&) { got << "mine"; });

  center.post("pin_protection_off", true);
  center.post("reachabilityChanged", platform::notificationObject(&otherMonitor));
  center.post("reachabilityChanged", platform::notificationObject(&monitor));
  center.post("unrelated", 1);
  // No event loop runs here, so both entries must be in place when post returns. The post from
  // otherMonitor adds nothing.
  EXPECT_EQ(got, QStringList({"pin:true", "mine"}));
}

TEST(NotificationCenter, aRegistrationEndsWithItsObserver) {
  platform::NotificationCenter center;
  int calls = 0;
  auto observer = std::make_unique<QObject>();
  center.addObserver(observer.get(), "DNS_State", [&](const platform::Notification&) { ++calls; });
  center.post("DNS_State", false);
  // Destroying the observer is the only step that ends the registration.
  observer.reset();
  center.post("DNS_State", false);
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, anObserverAddedDuringAPostHearsOnlyLaterPosts) {
  platform::NotificationCenter center;
  QObject observer;
  int late = 0;
  // The second post runs this handler again and adds another inner observer, but only the one from
  // the first post counts, so late is 1, not 2.
  center.addObserver(&observer, "UpdateChooseLanguage", [&](const platform::Notification&) {
    center.addObserver(&observer, "UpdateChooseLanguage",
                       [&](const platform::Notification&) { ++late; });
  });
  center.post("UpdateChooseLanguage", "fr");
  EXPECT_EQ(late, 0);
  center.post("UpdateChooseLanguage", "en");
  EXPECT_EQ(late, 1);
}

}  // namespace
