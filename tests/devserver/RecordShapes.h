#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The reply records as the application's strict decoders read them: each member's key, JSON
// type and whether it is required. A check answers "" when a value matches, else what breaks.
namespace shapes {

enum class Kind { Int, String, Bool, StringList, Object, Array };

struct Member {
  std::string key;
  Kind kind;
  bool required;
  const std::vector<Member>* nested = nullptr;   // the record of an Object or Array's elements
};
using Record = std::vector<Member>;

extern const Record authModel;
extern const Record updateProfile;
extern const Record userModel;
extern const Record pinProtection;
extern const Record setupPin;
extern const Record checkPin;
extern const Record updatePin;
extern const Record retrievePin;
extern const Record blockData;
extern const Record link;
extern const Record blockPage;
extern const Record syncData;

std::string check(const nlohmann::json& value, const Record& record, const std::string& path = "");

// The envelope with an optional "data" of `data`.
std::string checkEnvelope(const nlohmann::json& reply, const Record& data);

// The envelope-shaped whole replies whose "data" is required: a list of texts (PIN removal,
// sign-out) or a whole number (unblock).
std::string checkWholeReply(const nlohmann::json& reply, Kind dataKind);

}  // namespace shapes
