#include "app/AppDelegate.h"
#include "common/Diagnostics.h"

void AppDelegate::keepDNSON() {}

void AppDelegate::reapplyCompleted(bool) {}

void AppDelegate::installLaunchAgent() {}

void AppDelegate::applicationWillTerminate(const platform::Notification&) {
  diagnostics::line(QStringLiteral("applicationWillTerminate"));
}
