/*
 * Shows an alert as a Qt message box and translates the pressed button back into its place in the
 * alert's own list. The test mode is shared by the whole process and stays on once enabled; each
 * alert run under it is added to the history and has its answer queued before the box opens.
 * Clearing the history leaves the mode and the answerer as they are.
 */
#include "platform/Alert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
}  // namespace

// The reference points into the list, so finish with it before adding another button, which may
// move the elements.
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
  // Guarantees at least one button, which the calls to first() and the fallback to index 0 below
  // rely on.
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
    // An answer outside the list presses the first button: with two buttons, 5 becomes 0.
    if (index < 0 || index >= pushButtons.size()) index = 0;
    QTimer::singleShot(0, pushButtons[index], &QPushButton::click);
  }
  box.exec();
  // A box closed without one of these buttons gives -1, which counts as the first. Pressing the
  // second of two returns 1001.
  const int index = static_cast<int>(pushButtons.indexOf(box.clickedButton()));
  return firstButtonReturn + (index < 0 ? 0 : index);
}

void Alert::enableTestMode() { testMode().enabled = true; }

void Alert::setTestAnswerer(std::function<int(const Alert&)> answer) {
  testMode().enabled = true;
  testMode().answer = std::move(answer);
}

const QList<Alert>& Alert::history() { return testMode().history; }

void Alert::clearHistory() { testMode().history.clear(); }

}  // namespace platform
