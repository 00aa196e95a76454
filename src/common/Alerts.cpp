/*
 * Fills a platform::Alert, runs it modally and calls the handler before returning, so the caller's
 * next statement runs only after the handler has finished.
 */
#include "common/Alerts.h"

#include "platform/Alert.h"
#include "platform/Assets.h"

void showAlert(const QString& title, const QString& message, std::function<void()> onOK) {
  platform::Alert alert;
  alert.messageText = title;
  alert.informativeText = message;
  alert.alertStyle = platform::Alert::Style::warning;
  alert.addButton(QStringLiteral("OK")).bezelColor = platform::namedColor(QStringLiteral("commonOrange"));
  // Calling an empty std::function throws, so `onOK` is tested first.
  if (alert.runModal() == platform::Alert::firstButtonReturn && onOK) onOK();
}
