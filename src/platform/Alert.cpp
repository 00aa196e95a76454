/*
 * Shows an alert as an application-modal QMessageBox and turns the button pressed into a return
 * code. Each running alert sits on a list used as a stack, since a box's own event loop can start
 * another alert. Work that has to wait for the alerts is held until the stack empties, then goes
 * to the main queue. In test mode an alert is also recorded and its answer chosen by code, yet the
 * real box still runs and a real button is clicked.
 */
#include "platform/Alert.h"

#include "platform/MainQueue.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <utility>

namespace platform {

namespace {
struct TestMode {
  bool enabled = false;
  std::function<int(const Alert&)> answer;
  QList<Alert> history;
};
TestMode& testMode() {
  static TestMode mode;
  return mode;
}

// An alert while it runs, with its buttons.
struct OpenAlert {
  // Borrowed: runModal removes the entry before it returns, so the pointer is good only while the
  // alert runs.
  const Alert* alert;
  QList<QPointer<QPushButton>> buttons;
};
QList<OpenAlert>& openList() {
  static QList<OpenAlert> list;
  return list;
}
QList<std::function<void()>>& waitingForNone() {
  static QList<std::function<void()>> list;
  return list;
}
}  // namespace

Alert::Button& Alert::addButton(const QString& title) {
  buttons_.append({title, {}});
  return buttons_.last();
}

int Alert::runModal() {
  QMessageBox box;
  box.setWindowModality(Qt::ApplicationModal);
  box.setText(messageText);
  box.setInformativeText(informativeText);
  // The texts are shown as they are: a message that came from outside may look like markup,
  // and none of it is rendered or followed as a link.
  for (QLabel* label : box.findChildren<QLabel*>()) {
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse &
                                   ~Qt::LinksAccessibleByKeyboard);
  }
  box.setIcon(alertStyle == Style::critical        ? QMessageBox::Critical
              : alertStyle == Style::informational ? QMessageBox::Information
                                                   : QMessageBox::Warning);
  // The default button joins the alert itself, so first() below has an element and the result can
  // be matched to an index.
  if (buttons_.isEmpty()) addButton(QStringLiteral("OK"));
  QList<QPushButton*> pushButtons;
  for (const Button& button : buttons_) {
    QPushButton* push = box.addButton(button.title, QMessageBox::AcceptRole);
    if (button.bezelColor.isValid()) {
      push->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; "
                                         "border-radius: 5px; padding: 4px 16px; }")
                              .arg(button.bezelColor.name()));
    }
    pushButtons.append(push);
  }
  box.setDefaultButton(pushButtons.first());

  TestMode& mode = testMode();
  if (mode.enabled) {
    mode.history.append(*this);
    int index = mode.answer ? mode.answer(*this) : 0;
    // With two buttons, an answer of 5 falls back to 0, the first; leaveOpen leaves the box
    // waiting for pressButton or the user.
    if (index != leaveOpen) {
      if (index < 0 || index >= pushButtons.size()) index = 0;
      // Queued so that the click arrives inside exec's event loop; clicked right here, it would
      // come too early to end the box.
      QTimer::singleShot(0, pushButtons[index], &QPushButton::click);
    }
  }
  openList().append({this, {pushButtons.begin(), pushButtons.end()}});
  box.exec();
  // Nested alerts finish innermost first, so the last entry is this one.
  openList().removeLast();
  if (openList().isEmpty()) {
    for (auto& work : std::exchange(waitingForNone(), {})) MainQueue::async(std::move(work));
  }
  // A terminate ends every event loop, this alert's too, with no button pressed.
  const auto index = pushButtons.indexOf(box.clickedButton());
  // The second button has index 1 and gives firstButtonReturn + 1.
  return index < 0 ? modalResponseAbort : firstButtonReturn + static_cast<int>(index);
}

QList<const Alert*> Alert::openAlerts() {
  QList<const Alert*> alerts;
  for (const OpenAlert& open : openList()) alerts.append(open.alert);
  return alerts;
}

void Alert::whenNoneOpen(std::function<void()> work) {
  if (openList().isEmpty()) {
    MainQueue::async(std::move(work));
  } else {
    waitingForNone().append(std::move(work));
  }
}

void Alert::enableTestMode() { testMode().enabled = true; }

void Alert::setTestAnswerer(std::function<int(const Alert&)> answer) {
  // An empty answerer also turns test mode on, and each alert then takes its first button.
  testMode().enabled = true;
  testMode().answer = std::move(answer);
}

const QList<Alert>& Alert::history() { return testMode().history; }

void Alert::clearHistory() { testMode().history.clear(); }

bool Alert::pressButton(int index) {
  if (openList().isEmpty()) return false;
  // Only the innermost alert is pressed; value() gives a null pointer for an index out of range,
  // which ends in false.
  const QPointer<QPushButton> button = openList().last().buttons.value(index);
  if (!button) return false;
  button->click();
  return true;
}

}  // namespace platform
