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

  struct Button {
    QString title;
    QColor bezelColor;  // invalid: the standard colour
  };

  QString messageText;
  QString informativeText;
  Style alertStyle = Style::warning;

  Button& addButton(const QString& title);
  const QList<Button>& buttons() const { return buttons_; }

  // Shows the alert and returns when it is closed: firstButtonReturn + the button's index.
  int runModal();

  // Tests: alerts are still shown and run modally, but answered on the first turn of their
  // event loop by `answer` (the index of the button to press; the first one when not set), and
  // what each one said is kept in history().
  static void setTestAnswerer(std::function<int(const Alert&)> answer);
  static void enableTestMode();
  static const QList<Alert>& history();
  static void clearHistory();

 private:
  QList<Button> buttons_;
};

}  // namespace platform
