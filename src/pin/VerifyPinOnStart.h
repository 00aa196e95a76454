#pragma once

#include "pin/PinEntrySheet.h"
#include "pin/PinModels.h"
#include "service/BaseModel.h"

#include <optional>

// The PIN sheet at start: the home screen is shown only once the service accepted the PIN typed
// here. Cancel closes it and, while a PIN is set and the user has not signed out, opens a new
// one.
class VerifyPinOnStart : public PinEntrySheet {
  Q_OBJECT

 public:
  explicit VerifyPinOnStart(const QString& windowNibName);

  QPointer<QPushButton> btnRetrieveMyPin;

  void verify(QObject* sender) override;
  void cancel(QObject* sender) override;
  void retrieve(QObject* sender);
  void retrieveTapped(QObject* sender) override { retrieve(sender); }

  void handleVerifyResponse(const std::optional<BaseModel<CheckPinModel>>& reply, bool success);
  void handleRetrieveResponse(const std::optional<BaseModel<RetrievePinModel>>& reply,
                              bool success) override;

 protected:
  void windowDidLoad() override;

 private:
  // Whether the sheet presenter holds this sheet (the one a retrieval page's Back opens is not
  // held there).
  bool isPresenterSheet() const;
  void showHomeScreen();
};
