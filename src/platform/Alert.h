#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// A modal alert run application-modally in a nested event loop, as on the Mac.
class Alert {
 public:
  enum class Style { warning, informational, critical };
  static constexpr int firstButtonReturn = 1000;
  // What runModal returns for an alert closed with no button pressed: the application was
  // terminated while it was open.
  static constexpr int modalResponseAbort = -1001;

  struct Button {
    QString title;
    QColor bezelColor;  // invalid: the standard colour
  };

  QString messageText;
  QString informativeText;
  Style alertStyle = Style::warning;

  Button& addButton(const QString& title);
  const QList<Button>& buttons() const { return buttons_; }

  // Shows the alert and returns when it is closed: firstButtonReturn + the button's index, or
  // modalResponseAbort when it was closed with no button pressed.
  int runModal();

  // The alerts open now, the innermost last.
  static QList<const Alert*> openAlerts();
  // Runs `work` on the main queue once no alert is open (on the next turn when none is).
  static void whenNoneOpen(std::function<void()> work);

  // Tests: alerts are still shown and run modally, but answered on the first turn of their
  // event loop by `answer` (the index of the button to press; the first one when not set, or
  // when the index is not a button's), and what each one said is kept in history(). An answer
  // of leaveOpen leaves the alert open until pressButton() or a terminate closes it.
  static constexpr int leaveOpen = -1;
  static void setTestAnswerer(std::function<int(const Alert&)> answer);
  static void enableTestMode();
  static const QList<Alert>& history();
  static void clearHistory();
  // Presses a button of the innermost open alert; false when no alert is open or it has no
  // such button.
  static bool pressButton(int index);

 private:
  QList<Button> buttons_;
};

}  // namespace platform
