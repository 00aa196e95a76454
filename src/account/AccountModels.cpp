/*
 * Turns the JSON user records of the account replies into plain structs and writes such a struct
 * as text for diagnostic lines. Each fromJSON fills a fresh model from the reader, key by key, and
 * each description hands the same fields to a RecordText chain that done() closes. The keys and
 * the labels are separate strings, so a new field has to be added in both places.
 */
#include "account/AccountModels.h"

using decoding::ObjectReader;
using decoding::RecordText;

// Keys read with optional() may be missing, and the field then stays without a value, which a
// caller can tell from an empty text or a 0. The others are demanded of the reply.
AuthModel AuthModel::fromJSON(const ObjectReader& reader) {
  AuthModel model;
  model.id = reader.required<qint64>("id");
  model.name = reader.optional<QString>("name");
  model.email = reader.required<QString>("email");
  model.emailVerifiedAt = reader.required<QString>("email_verified_at");
  model.deviceName = reader.required<QString>("device_name");
  model.macAddress = reader.optional<QString>("mac_address");
  model.socialMedia = reader.required<qint64>("social_media");
  model.profileID = reader.required<QString>("profile_id");
  // A number here but text in UpdateProfile, so the two fields cannot be copied into each other
  // without a conversion.
  model.otp = reader.optional<qint64>("otp");
  model.roleID = reader.required<qint64>("role_id");
  model.status = reader.required<qint64>("status");
  model.createdAt = reader.required<QString>("created_at");
  model.updatedAt = reader.required<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  model.token = reader.required<QString>("token");
  // A nested record with a model of its own, which is why description() passes it to record()
  // instead of field().
  model.pinProtection = reader.optional<PinProtectionModel>("pin_protection");
  return model;
}

// The token and the code are handed over like the other fields; keeping their values out of the
// text is left to RecordText.
QString AuthModel::description() const {
  return RecordText("AuthModel")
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
      .field("token", token)
      .record("pinProtection", pinProtection)
      .done();
}

// This record brings no token and no PIN record, so a profile update gives the caller nothing to
// replace the stored session token with.
UpdateProfile UpdateProfile::fromJSON(const ObjectReader& reader) {
  UpdateProfile model;
  model.id = reader.required<qint64>("id");
  model.name = reader.optional<QString>("name");
  model.email = reader.required<QString>("email");
  model.emailVerifiedAt = reader.required<QString>("email_verified_at");
  model.deviceName = reader.required<QString>("device_name");
  model.macAddress = reader.optional<QString>("mac_address");
  model.socialMedia = reader.required<qint64>("social_media");
  model.profileID = reader.required<QString>("profile_id");
  model.otp = reader.optional<QString>("otp");
  model.roleID = reader.required<qint64>("role_id");
  model.status = reader.required<qint64>("status");
  model.createdAt = reader.required<QString>("created_at");
  model.updatedAt = reader.required<QString>("updated_at");
  model.deletedAt = reader.optional<QString>("deleted_at");
  return model;
}

QString UpdateProfile::description() const {
  return RecordText("UpdateProfile")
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

