/*
 * Turns the JSON objects of the PIN calls into plain records and gives each a text for logging.
 * Each fromJSON pulls its keys from an ObjectReader by name, as required or optional, and each
 * description passes the members to RecordText. The records look alike but differ in number or
 * text types and in which keys must be there, so one cannot stand in for another. A new field
 * needs a read in the first method and a line in the second to show up in the logs.
 */
#include "pin/PinModels.h"

using decoding::ObjectReader;
using decoding::RecordText;

// The reply must have id, user_id, time and pin; the other keys may be missing, and their members
// then stay without a value.
SetupPinModel SetupPinModel::fromJSON(const ObjectReader& reader) {
  SetupPinModel model;
  model.id = reader.required<qint64>("id");
  model.userID = reader.required<qint64>("user_id");
  model.time = reader.required<QString>("time");
  // Held as text, a PIN keeps its leading zeros: 0042 stays 0042, where a qint64 would hold 42.
  model.pin = reader.required<QString>("pin");
  model.isBlock = reader.optional<qint64>("is_block");
  model.currentTime = reader.optional<QString>("current_time");
  model.createdAt = reader.optional<QString>("created_at");
  model.updatedAt = reader.optional<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

// The labels are the C++ member names, not the JSON keys, so user_id appears as userID in a log.
QString SetupPinModel::description() const {
  return RecordText("SetupPinModel")
      .field("id", id)
      .field("userID", userID)
      .field("time", time)
      .field("pin", pin)
      .field("isBlock", isBlock)
      .field("currentTime", currentTime)
      .field("createdAt", createdAt)
      .field("updatedAt", updatedAt)
      .field("deletedAt", deletedAt)
      .done();
}

// The same keys and the same required four as SetupPinModel, but time and pin are read as numbers.
PinProtectionModel PinProtectionModel::fromJSON(const ObjectReader& reader) {
  PinProtectionModel model;
  model.id = reader.required<qint64>("id");
  model.userID = reader.required<qint64>("user_id");
  model.time = reader.required<qint64>("time");
  model.pin = reader.required<qint64>("pin");
  // An optional keeps a missing value apart from 0, which a plain qint64 could not.
  model.isBlock = reader.optional<qint64>("is_block");
  model.currentTime = reader.optional<QString>("current_time");
  model.createdAt = reader.optional<QString>("created_at");
  model.updatedAt = reader.optional<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

// pin comes before time here and in RetrievePinModel, and after it in the other PIN records; this
// affects the text only.
QString PinProtectionModel::description() const {
  return RecordText("PinProtectionModel")
      .field("id", id)
      .field("userID", userID)
      .field("pin", pin)
      .field("time", time)
      .field("isBlock", isBlock)
      .field("currentTime", currentTime)
      .field("createdAt", createdAt)
      .field("updatedAt", updatedAt)
      .field("deletedAt", deletedAt)
      .done();
}

// The strictest of the PIN records: only current_time and deleted_at may be missing.
CheckPinModel CheckPinModel::fromJSON(const ObjectReader& reader) {
  CheckPinModel model;
  model.id = reader.required<qint64>("id");
  model.userID = reader.required<qint64>("user_id");
  model.time = reader.required<qint64>("time");
  model.pin = reader.required<qint64>("pin");
  model.isBlock = reader.required<qint64>("is_block");
  model.currentTime = reader.optional<QString>("current_time");
  model.createdAt = reader.required<QString>("created_at");
  model.updatedAt = reader.required<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

// createdAt and updatedAt are plain strings here and optionals in the other PIN records; field
// takes both kinds.
QString CheckPinModel::description() const {
  return RecordText("CheckPinModel")
      .field("id", id)
      .field("userID", userID)
      .field("time", time)
      .field("pin", pin)
      .field("isBlock", isBlock)
      .field("currentTime", currentTime)
      .field("createdAt", createdAt)
      .field("updatedAt", updatedAt)
      .field("deletedAt", deletedAt)
      .done();
}

// A mix of the two forms: time is a number and pin is text. is_block is required, while the dates
// may be missing.
UpdatePinModel UpdatePinModel::fromJSON(const ObjectReader& reader) {
  UpdatePinModel model;
  model.id = reader.required<qint64>("id");
  model.userID = reader.required<qint64>("user_id");
  model.time = reader.required<qint64>("time");
  model.pin = reader.required<QString>("pin");
  model.isBlock = reader.required<qint64>("is_block");
  model.currentTime = reader.optional<QString>("current_time");
  model.createdAt = reader.optional<QString>("created_at");
  model.updatedAt = reader.optional<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

QString UpdatePinModel::description() const {
  return RecordText("UpdatePinModel")
      .field("id", id)
      .field("userID", userID)
      .field("time", time)
      .field("pin", pin)
      .field("isBlock", isBlock)
      .field("currentTime", currentTime)
      .field("createdAt", createdAt)
      .field("updatedAt", updatedAt)
      .field("deletedAt", deletedAt)
      .done();
}

// name, mac_address, otp and deleted_at may be missing; the rest, such as email_verified_at and
// device_name, must be there for the account to read.
UserModel UserModel::fromJSON(const ObjectReader& reader) {
  UserModel model;
  model.id = reader.required<qint64>("id");
  model.name = reader.optional<QString>("name");
  model.email = reader.required<QString>("email");
  model.emailVerifiedAt = reader.required<QString>("email_verified_at");
  model.deviceName = reader.required<QString>("device_name");
  model.macAddress = reader.optional<QString>("mac_address");
  model.socialMedia = reader.required<qint64>("social_media");
  // This id is text, though id and role_id are numbers.
  model.profileID = reader.required<QString>("profile_id");
  model.otp = reader.optional<QString>("otp");
  model.roleID = reader.required<qint64>("role_id");
  model.status = reader.required<qint64>("status");
  model.createdAt = reader.required<QString>("created_at");
  model.updatedAt = reader.required<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

QString UserModel::description() const {
  return RecordText("UserModel")
      .field("id", id)
      .field("name", name)
      .field("email", email)
      .field("emailVerifiedAt", emailVerifiedAt)
      .field("deviceName", deviceName)
      .field("macAddress", macAddress)
      .field("socialMedia", socialMedia)
      .field("profileID", profileID)
      .field("otp", otp)
      .field("roleID", roleID)
      .field("status", status)
      .field("createdAt", createdAt)
      .field("updatedAt", updatedAt)
      .field("deletedAt", deletedAt)
      .done();
}

// Like PinProtectionModel with an owner added: time and pin are numbers, and is_block and the
// dates may be missing.
RetrievePinModel RetrievePinModel::fromJSON(const ObjectReader& reader) {
  RetrievePinModel model;
  model.id = reader.required<qint64>("id");
  // A reply without a user still gives a record, with this member left empty, so test it before
  // use.
  model.user = reader.optional<UserModel>("user");
  model.userID = reader.required<qint64>("user_id");
  model.time = reader.required<qint64>("time");
  model.pin = reader.required<qint64>("pin");
  model.isBlock = reader.optional<qint64>("is_block");
  model.currentTime = reader.optional<QString>("current_time");
  model.createdAt = reader.optional<QString>("created_at");
  model.updatedAt = reader.optional<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

// user goes last and through record rather than field, because it is a record of its own and not a
// single value.
QString RetrievePinModel::description() const {
  return RecordText("RetrievePinModel")
      .field("id", id)
      .field("userID", userID)
      .field("pin", pin)
      .field("time", time)
      .field("isBlock", isBlock)
      .field("currentTime", currentTime)
      .field("createdAt", createdAt)
      .field("updatedAt", updatedAt)
      .field("deletedAt", deletedAt)
      .record("user", user)
      .done();
}

