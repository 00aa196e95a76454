#pragma once

#include "pin/PinEntrySheet.h"
#include "pin/PinModels.h"
#include "service/BaseModel.h"

#include <optional>

// A PIN entry sheet that switches PIN protection off on this Mac once the service accepted the
// PIN; the PIN stays registered with the service. It works through "pin_protection_off" only.
class DisablePin : public PinEntrySheet {
  Q_OBJECT

 public:
  explicit DisablePin(const QString& windowNibName);

  QPointer<QPushButton> btnRetrieveMyPin;

  void verify(QObject* sender) override;
  void cancel(QObject* sender) override;
  void retrieve(QObject* sender);
  void retrieveTapped(QObject* sender) override { retrieve(sender); }

  void handleVerifyResponse(const std::optional<BaseModel<CheckPinModel>>& reply, bool success);

 protected:
  void windowDidLoad() override;
};
