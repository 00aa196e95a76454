/*
 * Describes JSON replies as tables and checks a value by walking it along its table. check() goes
 * through the members of a record and hands those present to checkValue(), which calls check()
 * again for objects and list elements, so the path grows into something like
 * "data.links[2].label". The first mismatch ends the walk and its message travels up unchanged.
 * checkEnvelope() and checkWholeReply() add a "data" member to a common head and use the same
 * walk. Members that a table does not name are ignored.
 */
#include "RecordShapes.h"

namespace shapes {

using K = Kind;

// Other tables point to this one, which works because it lives as long as the program. The PIN
// tables look alike but are not interchangeable: time and pin are whole numbers here and texts in
// setupPin.
const Record pinProtection = {
    {"id", K::Int, true},          {"user_id", K::Int, true},
    {"time", K::Int, true},        {"pin", K::Int, true},
    {"is_block", K::Int, false},   {"current_time", K::String, false},
    {"created_at", K::String, false}, {"updated_at", K::String, false},
    {"deleted_at", K::String, false}};

// An account without a PIN passes, as pin_protection may be absent or null; when present it must
// fit the whole pinProtection table.
const Record authModel = {
    {"id", K::Int, true},                 {"name", K::String, false},
    {"email", K::String, true},           {"email_verified_at", K::String, true},
    {"device_name", K::String, true},     {"mac_address", K::String, false},
    {"social_media", K::Int, true},       {"profile_id", K::String, true},
    {"otp", K::Int, false},               {"role_id", K::Int, true},
    {"status", K::Int, true},             {"created_at", K::String, true},
    {"updated_at", K::String, true},      {"deleted_at", K::String, false},
    {"token", K::String, true},           {"pin_protection", K::Object, false, &pinProtection}};

// Differs from authModel in more than the missing token and pin_protection: otp is a text here and
// a whole number there.
const Record updateProfile = {
    {"id", K::Int, true},                 {"name", K::String, false},
    {"email", K::String, true},           {"email_verified_at", K::String, true},
    {"device_name", K::String, true},     {"mac_address", K::String, false},
    {"social_media", K::Int, true},       {"profile_id", K::String, true},
    {"otp", K::String, false},            {"role_id", K::Int, true},
    {"status", K::Int, true},             {"created_at", K::String, true},
    {"updated_at", K::String, true},      {"deleted_at", K::String, false}};

// A copy, so it must stay below updateProfile: the tables are filled in order of definition, and a
// copy made earlier would be empty and accept any object.
const Record userModel = updateProfile;

// A reply with "time": "24" passes here, while pinProtection would answer "time: not a whole
// number".
const Record setupPin = {
    {"id", K::Int, true},          {"user_id", K::Int, true},
    {"time", K::String, true},     {"pin", K::String, true},
    {"is_block", K::Int, false},   {"current_time", K::String, false},
    {"created_at", K::String, false}, {"updated_at", K::String, false},
    {"deleted_at", K::String, false}};

// Stricter than pinProtection: is_block and the first two dates must be there as well.
const Record checkPin = {
    {"id", K::Int, true},          {"user_id", K::Int, true},
    {"time", K::Int, true},        {"pin", K::Int, true},
    {"is_block", K::Int, true},    {"current_time", K::String, false},
    {"created_at", K::String, true}, {"updated_at", K::String, true},
    {"deleted_at", K::String, false}};

// Mixes the two forms: time is a whole number, pin a text.
const Record updatePin = {
    {"id", K::Int, true},          {"user_id", K::Int, true},
    {"time", K::Int, true},        {"pin", K::String, true},
    {"is_block", K::Int, true},    {"current_time", K::String, false},
    {"created_at", K::String, false}, {"updated_at", K::String, false},
    {"deleted_at", K::String, false}};

// The user may be left out, but one that is sent has to meet userModel in full, down to its
// required e-mail.
const Record retrievePin = {
    {"id", K::Int, true},          {"user", K::Object, false, &userModel},
    {"user_id", K::Int, true},     {"time", K::Int, true},
    {"pin", K::Int, true},         {"is_block", K::Int, false},
    {"current_time", K::String, false}, {"created_at", K::String, false},
    {"updated_at", K::String, false}, {"deleted_at", K::String, false}};

const Record blockData = {
    {"id", K::Int, true},          {"user_id", K::Int, true},
    {"domain", K::String, true},   {"created_at", K::String, true},
    {"updated_at", K::String, true}, {"deleted_at", K::String, false}};

const Record link = {
    {"url", K::String, false}, {"label", K::String, true}, {"active", K::Bool, true}};

// The data list is required but may be empty, and from and to may be null. Errors in an entry
// carry its index, such as "data[0].domain: missing or null".
const Record blockPage = {
    {"current_page", K::Int, false},    {"data", K::Array, true, &blockData},
    {"first_page_url", K::String, true}, {"from", K::Int, false},
    {"last_page", K::Int, true},        {"last_page_url", K::String, true},
    {"links", K::Array, true, &link},   {"next_page_url", K::String, false},
    {"path", K::String, true},          {"per_page", K::Int, true},
    {"prev_page_url", K::String, false}, {"to", K::Int, false},
    {"total", K::Int, false},           {"user_id", K::String, false},
    {"domain", K::String, false},       {"updated_at", K::String, false},
    {"created_at", K::String, false},   {"deleted_at", K::String, false},
    {"id", K::Int, false}};

const Record syncData = {{"pin_protection", K::Object, false, &pinProtection}};

namespace {

// Called with non-null values, as check() deals with null first. A member of kind Object or Array
// must have its nested table set, because it is dereferenced without a test.
std::string checkValue(const nlohmann::json& value, const Member& member,
                       const std::string& path) {
  switch (member.kind) {
    // Looks at the JSON type, not the amount: 24 passes, while 24.0 and "24" do not.
    case K::Int: return value.is_number_integer() ? "" : path + ": not a whole number";
    case K::String: return value.is_string() ? "" : path + ": not a text";
    case K::Bool: return value.is_boolean() ? "" : path + ": not true or false";
    // An empty list passes; the message names the list, not the position of the wrong element.
    case K::StringList:
      if (!value.is_array()) return path + ": not a list";
      for (const auto& element : value)
        if (!element.is_string()) return path + ": holds a non-text";
      return "";
    case K::Object: return check(value, *member.nested, path);
    case K::Array: {
      if (!value.is_array()) return path + ": not a list";
      for (size_t i = 0; i < value.size(); ++i) {
        const std::string element = path + "[" + std::to_string(i) + "]";
        const std::string error = check(value[i], *member.nested, element);
        if (!error.empty()) return error;
      }
      return "";
    }
  }
  // The switch has no default label, so a compiler that warns about unhandled enumerators will
  // point here when Kind grows.
  return path + ": unknown kind";
}

const Record envelopeHead = {{"status", K::Bool, true},
                             {"code", K::Int, true},
                             {"msg", K::String, true},
                             {"version", K::String, true}};

}  // namespace

// An empty path stands for the outermost value, which messages call "reply". Its members get no
// leading dot: "data", then "data.time".
std::string check(const nlohmann::json& value, const Record& record, const std::string& path) {
  if (!value.is_object()) return (path.empty() ? "reply" : path) + ": not an object";
  for (const Member& member : record) {
    const std::string memberPath = path.empty() ? member.key : path + "." + member.key;
    const auto it = value.find(member.key);
    // Missing and null count as the same: an error for a required member, while an optional one is
    // skipped with its kind unchecked.
    if (it == value.end() || it->is_null()) {
      if (member.required) return memberPath + ": missing or null";
      continue;
    }
    const std::string error = checkValue(*it, member, memberPath);
    if (!error.empty()) return error;
  }
  return "";
}

std::string checkEnvelope(const nlohmann::json& reply, const Record& data) {
  // Works on a copy, since the head is shared by both envelope checks.
  Record envelope = envelopeHead;
  // Optional, so that a refusal without data passes too. The pointer to the caller's table is used
  // only during this call.
  envelope.push_back({"data", K::Object, false, &data});
  return check(reply, envelope);
}

// Takes kinds that need no nested table, since none is set here: with Object or Array,
// checkValue() would follow a null pointer.
std::string checkWholeReply(const nlohmann::json& reply, Kind dataKind) {
  Record whole = envelopeHead;
  whole.push_back({"data", dataKind, true});
  return check(reply, whole);
}

}  // namespace shapes
