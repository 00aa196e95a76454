#pragma once

#include "pin/PinModels.h"
#include "platform/WindowController.h"
#include "service/BaseModel.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

// The waiting-time sheet: the user chooses how long the service waits before it mails a
// forgotten PIN, and Set Time registers the PIN being set with that time. The set-PIN sheet hands
// the PIN over in the keychain item "pin"; this sheet takes it out of the keychain as it loads and
// keeps it only in memory, so that a PIN hidden from the user cannot be read back from the
// keychain, whatever way the set-up ends.
class setWaitingTimeWC : public platform::WindowController {
  Q_OBJECT

 public:
  explicit setWaitingTimeWC(const QString& windowNibName);

  // The waiting time in hours, as sent in the form field "time".
  QString hours = QStringLiteral("12");
  QPointer<QWidget> timingStackView;
  QPointer<QLabel> lblSetWaitingTime;
  QPointer<QLabel> lblSetTheWaitingTimeBefore;
  QPointer<QLabel> lblIfYouChoose;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnSetTheTime;
  QPointer<QPushButton> btn12Hours;
  QPointer<QPushButton> btn24Hours;
  QPointer<QPushButton> btn48Hours;
  QPointer<QPushButton> btnForever;

  void applyLocalizedTexts();
  // The choice buttons tell themselves apart by their "tag" property (0 to 3).
  void selectedHours(QObject* sender);
  void setTime(QObject* sender);
  void cancel(QObject* sender);

  void handleSetupResponse(const std::optional<BaseModel<SetupPinModel>>& reply, bool success);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  std::optional<QString> pin_;
};
