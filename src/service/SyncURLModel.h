#pragma once

#include "pin/PinModels.h"
#include "service/JsonDecoding.h"

#include <optional>

// The data of the status-sync reply: the account's PIN record, present when it has a PIN.
struct SyncURLModel {
  std::optional<PinProtectionModel> pinProtection;

  static SyncURLModel fromJSON(const decoding::ObjectReader& reader) {
    return {reader.optional<PinProtectionModel>("pin_protection")};
  }

  QString description() const {
    return decoding::RecordText("SyncURLModel").record("pinProtection", pinProtection).done();
  }
};
