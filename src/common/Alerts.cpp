/*
 * Shows modal warnings, either at once or one after another. A request made while an alert is open
 * or others wait joins a first-in, first-out list; a platform callback then shows one entry and
 * asks for another turn while entries remain. The list and the pending-callback flag are shared
 * without a lock, so calls belong on one thread.
 */
#include "common/Alerts.h"

#include "platform/Alert.h"
#include "platform/Assets.h"

#include <QList>

void showAlert(const QString& title, const QString& message, std::function<void()> onOK) {
  platform::Alert alert;
  alert.messageText = title;
  alert.informativeText = message;
  alert.alertStyle = platform::Alert::Style::warning;
  alert.addButton(QStringLiteral("OK")).bezelColor = platform::namedColor(QStringLiteral("commonOrange"));
  if (alert.runModal() == platform::Alert::firstButtonReturn && onOK) onOK();
}

namespace {

struct WaitingAlert {
  QString title;
  QString message;
  std::function<void()> then;
};

QList<WaitingAlert>& waitingAlerts() {
  static QList<WaitingAlert> waiting;
  return waiting;
}

bool turnAsked = false;

void showInTurn(WaitingAlert alert) {
  showAlert(alert.title, alert.message);
  if (alert.then) alert.then();
}

void showWaitingAlerts();

// Shows the next waiting alert once no alert is open.
void askForTurn() {
  if (turnAsked || waitingAlerts().isEmpty()) return;
  turnAsked = true;
  platform::Alert::whenNoneOpen([] {
    // Cleared first, so that showWaitingAlerts can ask for another turn; left set, askForTurn
    // would return early and the list would stall.
    turnAsked = false;
    showWaitingAlerts();
  });
}

void showWaitingAlerts() {
  if (!platform::Alert::openAlerts().isEmpty()) {
    askForTurn();
    return;
  }
  if (waitingAlerts().isEmpty()) return;
  // Taken off the list before its modal alert runs, since requests arriving meanwhile read and
  // extend that list.
  showInTurn(waitingAlerts().takeFirst());
  askForTurn();
}

}  // namespace

void showAlertInTurn(const QString& title, const QString& message, std::function<void()> then) {
  for (const platform::Alert* open : platform::Alert::openAlerts()) {
    if (open->messageText == title && open->informativeText == message) return;
  }
  for (const WaitingAlert& waiting : waitingAlerts()) {
    if (waiting.title == title && waiting.message == message) return;
  }
  if (platform::Alert::openAlerts().isEmpty() && waitingAlerts().isEmpty()) {
    showInTurn({title, message, std::move(then)});
    return;
  }
  waitingAlerts().append({title, message, std::move(then)});
  askForTurn();
}
