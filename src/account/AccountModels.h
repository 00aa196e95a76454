#pragma once

#include "service/BaseModel.h"

#include "pin/PinModels.h"
#include "service/JsonDecoding.h"

#include <QString>
#include <optional>
#include <vector>

// The records of the service's replies to the account calls. Each reads as a whole or not at
// all (see service/JsonDecoding.h); their texts for diagnostic lines never show the session
// token, a one-time code or a PIN.

// The user record with the session token: the data of the sign-up, log-in and forgot-password
// replies.
struct AuthModel {
  qint64 id = 0;
  std::optional<QString> name;
  QString email;
  QString emailVerifiedAt;
  QString deviceName;
  std::optional<QString> macAddress;
  qint64 socialMedia = 0;
  QString profileID;
  std::optional<qint64> otp;
  qint64 roleID = 0;
  qint64 status = 0;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;
  QString token;
  std::optional<PinProtectionModel> pinProtection;

  static AuthModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The user record of the profile-update reply ("otp" is text here).
struct UpdateProfile {
  qint64 id = 0;
  std::optional<QString> name;
  QString email;
  QString emailVerifiedAt;
  QString deviceName;
  std::optional<QString> macAddress;
  qint64 socialMedia = 0;
  QString profileID;
  std::optional<QString> otp;
  qint64 roleID = 0;
  qint64 status = 0;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;

  static UpdateProfile fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The whole reply of the sign-out: the envelope's keys, with "data" required.
struct LogoutModel : TextListReply {
  static LogoutModel fromJSON(const decoding::ObjectReader& reader) { return {read(reader)}; }
  QString description() const { return describe("LogoutModel"); }
};
