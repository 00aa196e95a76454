#pragma once

#include "service/BaseModel.h"

#include "service/JsonDecoding.h"

#include <QString>
#include <optional>
#include <vector>

// The records of the service's replies to the PIN calls. Each reads as a whole or not at all
// (see service/JsonDecoding.h); their texts for diagnostic lines never show the PIN (nor a
// one-time code).

// The PIN record as the set-up call returns it ("time" and "pin" are text here).
struct SetupPinModel {
  qint64 id = 0;
  qint64 userID = 0;
  QString time;
  QString pin;
  std::optional<qint64> isBlock;
  std::optional<QString> currentTime;
  std::optional<QString> createdAt;
  std::optional<QString> updatedAt;
  std::optional<QString> deletedAt;

  static SetupPinModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The account's PIN record, carried under "pin_protection" by the sign-in replies and the status
// sync.
struct PinProtectionModel {
  qint64 id = 0;
  qint64 userID = 0;
  qint64 pin = 0;
  qint64 time = 0;
  std::optional<qint64> isBlock;
  std::optional<QString> currentTime;
  std::optional<QString> createdAt;
  std::optional<QString> updatedAt;
  std::optional<QString> deletedAt;

  static PinProtectionModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The PIN record as the check call returns it.
struct CheckPinModel {
  qint64 id = 0;
  qint64 userID = 0;
  qint64 time = 0;
  qint64 pin = 0;
  qint64 isBlock = 0;
  std::optional<QString> currentTime;
  QString createdAt;
  QString updatedAt;
  std::optional<QString> deletedAt;

  static CheckPinModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The PIN record as the change call returns it ("pin" is text here).
struct UpdatePinModel {
  qint64 id = 0;
  qint64 userID = 0;
  qint64 time = 0;
  QString pin;
  qint64 isBlock = 0;
  std::optional<QString> currentTime;
  std::optional<QString> createdAt;
  std::optional<QString> updatedAt;
  std::optional<QString> deletedAt;

  static UpdatePinModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The account that owns a PIN, nested in the retrieval reply.
struct UserModel {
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

  static UserModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The PIN record as the retrieval call returns it, with its owner.
struct RetrievePinModel {
  qint64 id = 0;
  qint64 userID = 0;
  qint64 pin = 0;
  qint64 time = 0;
  std::optional<qint64> isBlock;
  std::optional<QString> currentTime;
  std::optional<QString> createdAt;
  std::optional<QString> updatedAt;
  std::optional<QString> deletedAt;
  std::optional<UserModel> user;

  static RetrievePinModel fromJSON(const decoding::ObjectReader& reader);
  QString description() const;
};

// The whole reply of the PIN removal: the envelope's keys, with "data" required.
struct DisablePinModel : TextListReply {
  static DisablePinModel fromJSON(const decoding::ObjectReader& reader) { return {read(reader)}; }
  QString description() const { return describe("DisablePinModel"); }
};
