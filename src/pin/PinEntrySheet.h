#pragma once

#include "controls/OnlyIntegerValueFormatter.h"
#include "pin/PinModels.h"
#include "platform/WindowController.h"
#include "service/BaseModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>

class RetrivePinPage;

// The window the three PIN entry sheets share: a title, the PIN field (limited to what a PIN can
// be), a button that asks for the PIN by e-mail, Cancel and Verify. Loading sets the texts and the
// field's formatter and raises the stored attempt counter to 1.
// The line logged for a retrieval reply that cannot be decoded.
inline const QString retrievalDecodingErrorLine =
    QStringLiteral("========= Error decoding model response ============");

class PinEntrySheet : public platform::WindowController {
  Q_OBJECT

 public:
  // `retrieveButtonName` is the object name of the retrieve button; `sheetParent` the window the
  // sheet is ended on.
  PinEntrySheet(const QString& windowNibName, QString retrieveButtonName,
                platform::Window* sheetParent);
  ~PinEntrySheet() override;

  QPointer<platform::Window> mainWindow;
  OnlyIntegerValueFormatter* formatter = nullptr;
  QPointer<QLineEdit> pinTF;
  QPointer<QLabel> lblEnterPinToVerify;
  QPointer<QPushButton> btnCancel;
  QPointer<QPushButton> btnVerify;
  std::shared_ptr<RetrivePinPage> retrievePage;
  qint64 attemp = 1;

  virtual void verify(QObject* sender) = 0;
  virtual void cancel(QObject* sender) = 0;
  virtual void retrieveTapped(QObject* sender) = 0;
  // The reply to the PIN retrieval: once accepted, the retrieval page comes to the front.
  virtual void handleRetrieveResponse(const std::optional<BaseModel<RetrievePinModel>>& reply,
                                      bool success);

 protected:
  void loadWindow() override;
  void windowDidLoad() override;
  void applyLocalizedTexts();
  QPushButton* retrieveButton() const { return retrieveButton_; }

 private:
  QString retrieveButtonName_;
  QPointer<QPushButton> retrieveButton_;
};
