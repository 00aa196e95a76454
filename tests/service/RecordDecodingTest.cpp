/*
 * Checks that a service reply is decoded into its typed record as a whole, or refused with an
 * error that gives the path of the offending key and the reason. Builder functions make valid JSON
 * records, `envelope` or `listReply` wraps them, and `with` and `without` change a copy at one
 * pointer. The resulting bodies sit in tables beside a decoder and the expected error, and one
 * parameterised test runs all of those tables. Two further tests cover the range of whole numbers
 * and the values and diagnostic text of decoded records. Everything works on text in memory,
 * without a server.
 */
#include "account/AccountModels.h"
#include "blocking/BlockWebsiteModels.h"
#include "pin/PinModels.h"
#include "service/BaseModel.h"
#include "service/SyncURLModel.h"

#include <gtest/gtest.h>

namespace {

using decoding::DecodingError;
using nlohmann::json;
using Reason = DecodingError::Reason;

using Decoder = std::optional<DecodingError> (*)(const QByteArray&);

// Reduces a decode to its error, so that decoders of different models share the one `Decoder`
// pointer type and can stand in one table. An empty result means that the body decoded; the record
// itself is dropped.
template <class T>
std::optional<DecodingError> errorOf(const QByteArray& body) {
  auto decoded = decoding::decode<T>(body);
  // `error` points into the local variant, so the error is copied out before `decoded` goes away.
  if (auto* error = std::get_if<DecodingError>(&decoded)) return *error;
  return std::nullopt;
}

// A valid record of each kind; the cases change one thing in it.
json pinProtection() {
  // `pin` and `time` are numbers here. Other records use the same key names with other types, so
  // one builder can't stand in for another.
  return {{"id", 1},
          {"user_id", 7},
          {"pin", 123456},
          {"time", 12},
          {"is_block", 0},
          {"current_time", "2024-01-01 10:00:00"},
          {"created_at", "2024-01-01"},
          {"updated_at", "2024-01-01"},
          {"deleted_at", nullptr}};
}
json checkPin() {
  // The types match those in pinProtection(), but `current_time` and `deleted_at` are absent, and
  // the record decodes without them.
  return {{"id", 1},
          {"user_id", 7},
          {"time", 12},
          {"pin", 123456},
          {"is_block", 0},
          {"created_at", "2024-01-01"},
          {"updated_at", "2024-01-01"}};
}
// Both `time` and `pin` are text here, unlike in checkPin(): "12" is accepted as the setup time,
// while the number 12 is refused with wrongType.
json setupPin() { return {{"id", 1}, {"user_id", 7}, {"time", "12"}, {"pin", "123456"}}; }
// The types are mixed: `time` is a number as in checkPin(), `pin` is text as in setupPin().
// Swapping either one makes the decode fail at that key.
json updatePin() {
  return {{"id", 1}, {"user_id", 7}, {"time", 12}, {"pin", "654321"}, {"is_block", 0}};
}
// `otp` is left out because its type depends on the model that reads the record: AuthModel takes a
// number, UpdateProfile and the user inside RetrievePinModel take text. Callers that need it add
// it.
json user() {
  return {{"id", 7},
          {"name", "Ada"},
          {"email", "ada@example.org"},
          {"email_verified_at", "2024-01-01"},
          {"device_name", "MacBookPro18,1"},
          {"social_media", 0},
          {"profile_id", "0"},
          {"role_id", 2},
          {"status", 1},
          {"created_at", "2024-01-01"},
          {"updated_at", "2024-01-02"}};
}
// `is_block` and the timestamps are absent, and the record still decodes. The nested user is a
// complete one, so that a case can damage a single key below `user`.
json retrievePin() {
  return {{"id", 1}, {"user_id", 7}, {"pin", 123456}, {"time", 12}, {"user", user()}};
}
// The login's own keys lie beside the user's, not in an object of their own. The token, the
// one-time code 4321 and the PIN 123456 are also the strings that the test of the diagnostic text
// searches for. If one changes here, it must change there too, or that search passes without
// testing anything.
json auth() {
  json record = user();
  record["token"] = "session-token";
  record["otp"] = 4321;
  record["pin_protection"] = pinProtection();
  return record;
}
json blockData() {
  return {{"id", 3},
          {"user_id", 7},
          {"domain", "casino.example"},
          {"created_at", "2024-01-01"},
          {"updated_at", "2024-01-01"}};
}
// A page has a `data` array of its own. Once wrapped by listReply(), its first record is therefore
// at the pointer /data/data/0, and an error in it is reported below `data.data[0]`. Within
// `links`, each braced group of pairs that start with a string becomes a JSON object.
json page() {
  return {
      {"current_page", 1},
      {"data", json::array({blockData()})},
      {"first_page_url", "http://x/?page=1"},
      {"from", 1},
      {"last_page", 1},
      {"last_page_url", "http://x/?page=1"},
      {"links", json::array({{{"url", nullptr}, {"label", "&laquo; Previous"}, {"active", false}},
                             {{"url", "http://x/?page=1"}, {"label", "1"}, {"active", true}}})},
      {"next_page_url", nullptr},
      {"path", "http://x/"},
      {"per_page", 15},
      {"prev_page_url", nullptr},
      {"to", 1},
      {"total", 1}};
}
// `std::nullopt` leaves the `data` key out, while `json(nullptr)` writes it with the value null.
// The tables rely on the difference: for DisablePinModel the first gives the reason missing, the
// second the reason null.
json envelope(std::optional<json> data) {
  json reply = {{"status", true}, {"code", 200}, {"msg", "ok"}, {"version", "3"}};
  if (data) reply["data"] = *data;
  return reply;
}
// Sets `data` by plain assignment after building an envelope without it, so the page passes
// through no optional on its way in.
json listReply(json data) {
  json reply = envelope(std::nullopt);
  reply["data"] = std::move(data);
  return reply;
}

json with(json value, const json::json_pointer& at, json replacement) {
  // Indexing with a pointer creates an object key that isn't there yet, so this both replaces and
  // adds. For example, `d("user_id")` on a page adds a key that page() doesn't have. `value` is a
  // copy, so the calls can be nested.
  value[at] = std::move(replacement);
  return value;
}
json without(json value, const json::json_pointer& at) {
  // Erases by key, so the parent must exist and be an object; nlohmann::json throws when asked to
  // erase a key from an array. A key that is already absent changes nothing, so a mistyped last
  // part leaves the body valid and the case then fails for decoding. For "/version" the parent is
  // the root.
  value[at.parent_pointer()].erase(at.back());
  return value;
}

struct DecodeCase {
  const char* name;
  Decoder decoder;
  std::string body;
  // Three states matter: nullptr means that the reply decodes, "" means an error at the root of
  // the body, and other text is the exact path of the key at fault.
  const char* failingKey;  // nothing: the reply decodes
  // Compared only when an error is expected. Cases that name a key and no reason therefore expect
  // the key to be missing.
  Reason reason = Reason::missing;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same
// namespace as DecodeCase. Failure messages then show the case's name instead of the bytes of the
// struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Records : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Records, readAsAWholeOrNotAtAll) {
  const DecodeCase& c = GetParam();
  // The decoder gets the bytes exactly as the table holds them, including bodies that are empty or
  // not JSON at all.
  const auto error = c.decoder(QByteArray::fromStdString(c.body));
  if (!c.failingKey) {
    // The text behind `<<` is evaluated only when the expectation fails, which is the one
    // situation where `error` holds a value to dereference.
    EXPECT_FALSE(error) << error->description().toStdString();
    return;
  }
  // Must be fatal, because the lines below dereference `error`.
  ASSERT_TRUE(error) << "decoded: " << c.body;
  EXPECT_EQ(error->path, c.failingKey);
  EXPECT_EQ(error->reason, c.reason);
  // The description names the key and what was wrong with it.
  const QString description = error->description();
  // An error at the root has the path "", and there is no key to look for in its description.
  if (*c.failingKey) {
    EXPECT_TRUE(description.contains(QString::fromLatin1(c.failingKey)))
        << description.toStdString();
  }
}

using Sync = BaseModel<SyncURLModel>;
using Check = BaseModel<CheckPinModel>;
using Setup = BaseModel<SetupPinModel>;
using Update = BaseModel<UpdatePinModel>;
using Retrieve = BaseModel<RetrievePinModel>;
using Auth = BaseModel<AuthModel>;
using Profile = BaseModel<UpdateProfile>;
using List = BaseModel<BlockWebsiteModel>;
using Add = BaseModel<BlockData>;

// Makes a pointer below the envelope's `data`. Slashes in the argument go deeper and numbers index
// arrays: "links/1/active" is the `active` key of the second link.
auto d = [](const char* key) { return json::json_pointer(std::string("/data/") + key); };
// Serialises a case's JSON. Bodies whose exact spelling matters, such as the code 200.5, are
// written as raw text in the tables instead.
auto s = [](const json& value) { return value.dump(); };

// Rules of the envelope, shown with SyncURLModel as its content. `data` may be missing or null,
// but an array there is refused. Keys match by exact case: `Pin_Protection` counts as unknown and
// its empty object is ignored, while an empty `pin_protection` fails at `data.pin_protection.id`.
// A body that parses without being an object gives wrongType at the empty path; one that doesn't
// parse gives notJSON there. Case names become part of the test names, so they must be unique in
// their table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Envelope, Records,
    ::testing::Values(
        DecodeCase{"withoutData", errorOf<Sync>, s(envelope(std::nullopt)), nullptr},
        DecodeCase{"dataNull", errorOf<Sync>, s(envelope(json(nullptr))), nullptr},
        DecodeCase{"withoutVersion", errorOf<Sync>,
                   s(without(envelope(json::object()), json::json_pointer("/version"))), "version"},
        DecodeCase{"statusAsNumber", errorOf<Sync>,
                   s(with(envelope(std::nullopt), json::json_pointer("/status"), 1)), "status",
                   Reason::wrongType},
        DecodeCase{"codeAsDigitsText", errorOf<Sync>,
                   s(with(envelope(std::nullopt), json::json_pointer("/code"), "200")), "code",
                   Reason::wrongType},
        DecodeCase{"codeWithFraction", errorOf<Sync>,
                   R"({"status":true,"code":200.5,"msg":"","version":""})", "code",
                   Reason::wrongType},
        DecodeCase{"codeAsBool", errorOf<Sync>,
                   R"({"status":true,"code":true,"msg":"","version":""})", "code",
                   Reason::wrongType},
        DecodeCase{"msgNull", errorOf<Sync>,
                   s(with(envelope(std::nullopt), json::json_pointer("/msg"), nullptr)), "msg",
                   Reason::null},
        DecodeCase{"unknownKeysIgnored", errorOf<Sync>,
                   s(with(with(envelope(json{{"other", 1}}), json::json_pointer("/extra"), "x"),
                          json::json_pointer("/data/Pin_Protection"), json::object())),
                   nullptr},
        DecodeCase{"pinProtectionNull", errorOf<Sync>,
                   s(envelope(json{{"pin_protection", nullptr}})), nullptr},
        DecodeCase{"pinProtectionEmptyObject", errorOf<Sync>,
                   s(envelope(json{{"pin_protection", json::object()}})), "data.pin_protection.id"},
        DecodeCase{"pinProtectionPinAsText", errorOf<Sync>,
                   s(envelope(json{{"pin_protection",
                                    with(pinProtection(), json::json_pointer("/pin"), "123456")}})),
                   "data.pin_protection.pin", Reason::wrongType},
        DecodeCase{"syncDataNotAnObject", errorOf<Sync>, s(envelope(json::array())), "data",
                   Reason::wrongType},
        DecodeCase{"bodyAnArray", errorOf<Sync>, "[1,2]", "", Reason::wrongType},
        DecodeCase{"bodyABareScalar", errorOf<Sync>, "true", "", Reason::wrongType},
        DecodeCase{"bodyEmpty", errorOf<Sync>, "", "", Reason::notJSON},
        DecodeCase{"bodyNotJSON", errorOf<Sync>, "<html></html>", "", Reason::notJSON}),
    [](const auto& p) { return std::string(p.param.name); });

// Two cases fix the order of reading. In retrieveUserReadBeforeItsPin the pin is missing and the
// user's email is 5; the error names `data.user.email`, so the user is read first. In
// pinTimeReadBeforePin both `time` and `pin` are missing and `time` is named. Reordering a model's
// reads changes these answers. A false `status` doesn't relax the check of `data`: an empty array
// still fails for CheckPinModel, while null passes. DisablePinModel is decoded without BaseModel
// and requires `data` as an array of text, so ["a", 1] fails at `data[1]`.
INSTANTIATE_TEST_SUITE_P(
    Pin, Records,
    ::testing::Values(
        DecodeCase{"checkComplete", errorOf<Check>, s(envelope(checkPin())), nullptr},
        DecodeCase{"checkWithoutCreatedAt", errorOf<Check>,
                   s(without(envelope(checkPin()), d("created_at"))), "data.created_at"},
        DecodeCase{"checkIsBlockNull", errorOf<Check>,
                   s(with(envelope(checkPin()), d("is_block"), nullptr)), "data.is_block",
                   Reason::null},
        DecodeCase{"checkDataEmptyArray", errorOf<Check>,
                   s(with(envelope(json::array()), json::json_pointer("/status"), false)), "data",
                   Reason::wrongType},
        DecodeCase{"checkDataNull", errorOf<Check>,
                   s(with(envelope(json(nullptr)), json::json_pointer("/status"), false)), nullptr},
        DecodeCase{"checkTimeAsText", errorOf<Check>,
                   s(with(envelope(checkPin()), d("time"), "12")), "data.time", Reason::wrongType},
        DecodeCase{"retrieveIsBlockNull", errorOf<Retrieve>,
                   s(with(envelope(retrievePin()), d("is_block"), nullptr)), nullptr},
        DecodeCase{"retrieveTimeAsText", errorOf<Retrieve>,
                   s(with(envelope(retrievePin()), d("time"), "12")), "data.time",
                   Reason::wrongType},
        DecodeCase{"retrievePinAsText", errorOf<Retrieve>,
                   s(with(envelope(retrievePin()), d("pin"), "123456")), "data.pin",
                   Reason::wrongType},
        DecodeCase{"retrieveWithoutUser", errorOf<Retrieve>,
                   s(without(envelope(retrievePin()), d("user"))), nullptr},
        DecodeCase{"retrieveUserNull", errorOf<Retrieve>,
                   s(with(envelope(retrievePin()), d("user"), nullptr)), nullptr},
        DecodeCase{"retrieveUserWithoutVerification", errorOf<Retrieve>,
                   s(without(envelope(retrievePin()), d("user/email_verified_at"))),
                   "data.user.email_verified_at"},
        DecodeCase{"retrieveUserVerificationNull", errorOf<Retrieve>,
                   s(with(envelope(retrievePin()), d("user/email_verified_at"), nullptr)),
                   "data.user.email_verified_at", Reason::null},
        DecodeCase{"retrieveUserReadBeforeItsPin", errorOf<Retrieve>,
                   s(with(without(envelope(retrievePin()), d("pin")), d("user/email"), 5)),
                   "data.user.email", Reason::wrongType},
        DecodeCase{"userWithoutOptionalKeys", errorOf<Retrieve>,
                   s(without(envelope(retrievePin()), d("user/name"))), nullptr},
        DecodeCase{"userOtpAsNumber", errorOf<Retrieve>,
                   s(with(envelope(retrievePin()), d("user/otp"), 1234)), "data.user.otp",
                   Reason::wrongType},
        DecodeCase{"setupTimeAndPinAsText", errorOf<Setup>, s(envelope(setupPin())), nullptr},
        DecodeCase{"setupTimeAsNumber", errorOf<Setup>,
                   s(with(envelope(setupPin()), d("time"), 12)), "data.time", Reason::wrongType},
        DecodeCase{"updateComplete", errorOf<Update>, s(envelope(updatePin())), nullptr},
        DecodeCase{"updatePinAsNumber", errorOf<Update>,
                   s(with(envelope(updatePin()), d("pin"), 654321)), "data.pin", Reason::wrongType},
        DecodeCase{"updateTimeAsText", errorOf<Update>,
                   s(with(envelope(updatePin()), d("time"), "12")), "data.time", Reason::wrongType},
        DecodeCase{"updateWithoutIsBlock", errorOf<Update>,
                   s(without(envelope(updatePin()), d("is_block"))), "data.is_block"},
        DecodeCase{"pinTimeReadBeforePin", errorOf<Sync>,
                   s(envelope(json{{"pin_protection", {{"id", 1}, {"user_id", 7}}}})),
                   "data.pin_protection.time"},
        DecodeCase{"keysDifferingInCaseAreOtherKeys", errorOf<Check>,
                   s(with(without(envelope(checkPin()), d("pin")), d("PIN"), 1)), "data.pin"},
        DecodeCase{"removeDataEmptyArray", errorOf<DisablePinModel>, s(envelope(json::array())),
                   nullptr},
        DecodeCase{"removeWithoutData", errorOf<DisablePinModel>, s(envelope(std::nullopt)),
                   "data"},
        DecodeCase{"removeDataNull", errorOf<DisablePinModel>, s(envelope(json(nullptr))), "data",
                   Reason::null},
        DecodeCase{"removeDataAnObject", errorOf<DisablePinModel>, s(envelope(json::object())),
                   "data", Reason::wrongType},
        DecodeCase{"removeDataWithANumber", errorOf<DisablePinModel>,
                   s(envelope(json::array({"a", 1}))), "data[1]", Reason::wrongType}),
    [](const auto& p) { return std::string(p.param.name); });

// `otp` has opposite types in two models: AuthModel takes 4321 and refuses "4321", UpdateProfile
// does the reverse. `pin_protection` may be absent from a login, but one that is present must be
// complete: without its `user_id` the whole login is refused. Values aren't converted, so `status`
// as true and `id` as "7" are both wrongType. An empty `data` object fails at `data.id`, whereas a
// missing `data` decodes. LogoutModel is stricter there and needs the key, with null refused as
// well.
INSTANTIATE_TEST_SUITE_P(
    Account, Records,
    ::testing::Values(
        DecodeCase{"loginComplete", errorOf<Auth>, s(envelope(auth())), nullptr},
        DecodeCase{"loginWithoutToken", errorOf<Auth>, s(without(envelope(auth()), d("token"))),
                   "data.token"},
        DecodeCase{"loginTokenNull", errorOf<Auth>, s(with(envelope(auth()), d("token"), nullptr)),
                   "data.token", Reason::null},
        DecodeCase{"emailVerifiedAtNull", errorOf<Auth>,
                   s(with(envelope(auth()), d("email_verified_at"), nullptr)),
                   "data.email_verified_at", Reason::null},
        DecodeCase{"nameMissing", errorOf<Auth>, s(without(envelope(auth()), d("name"))), nullptr},
        DecodeCase{"pinProtectionMissing", errorOf<Auth>,
                   s(without(envelope(auth()), d("pin_protection"))), nullptr},
        DecodeCase{"pinProtectionLackingAKey", errorOf<Auth>,
                   s(without(envelope(auth()), d("pin_protection/user_id"))),
                   "data.pin_protection.user_id"},
        DecodeCase{"loginOtpAsText", errorOf<Auth>, s(with(envelope(auth()), d("otp"), "4321")),
                   "data.otp", Reason::wrongType},
        DecodeCase{"profileOtpAsText", errorOf<Profile>,
                   s(with(envelope(user()), d("otp"), "4321")), nullptr},
        DecodeCase{"profileOtpAsNumber", errorOf<Profile>,
                   s(with(envelope(user()), d("otp"), 4321)), "data.otp", Reason::wrongType},
        DecodeCase{"accountStatusAsBool", errorOf<Auth>,
                   s(with(envelope(auth()), d("status"), true)), "data.status", Reason::wrongType},
        DecodeCase{"idAsQuotedNumber", errorOf<Auth>, s(with(envelope(auth()), d("id"), "7")),
                   "data.id", Reason::wrongType},
        DecodeCase{"dataEmptyObject", errorOf<Auth>, s(envelope(json::object())), "data.id"},
        DecodeCase{"dataMissing", errorOf<Auth>,
                   s(with(envelope(std::nullopt), json::json_pointer("/status"), false)), nullptr},
        DecodeCase{"furtherKeysEverywhere", errorOf<Auth>,
                   s(with(with(envelope(auth()), d("extra"), json::array()),
                          json::json_pointer("/more"), 1)),
                   nullptr},
        DecodeCase{"logoutDataEmpty", errorOf<LogoutModel>, s(envelope(json::array())), nullptr},
        DecodeCase{"logoutWithoutData", errorOf<LogoutModel>, s(envelope(std::nullopt)), "data"},
        DecodeCase{"logoutDataNull", errorOf<LogoutModel>, s(envelope(json(nullptr))), "data",
                   Reason::null},
        DecodeCase{"logoutStatusAsNumber", errorOf<LogoutModel>,
                   s(with(envelope(json::array()), json::json_pointer("/status"), 1)), "status",
                   Reason::wrongType}),
    [](const auto& p) { return std::string(p.param.name); });

// `user_id` is a number in a block record but text on the page around it, so "7" fails at
// `data.data[0].user_id` and passes at `data.user_id`. `total`, `to` and `next_page_url` may be
// null, `per_page` may not. A page without records is valid, but a null element in its array is
// refused under its index. UnblockWebsiteModel accepts the bare number 1 as `data` and requires
// the key to be present and not null.
INSTANTIATE_TEST_SUITE_P(
    BlockList, Records,
    ::testing::Values(
        DecodeCase{"pageComplete", errorOf<List>, s(listReply(page())), nullptr},
        DecodeCase{"pageWithNoRecords", errorOf<List>,
                   s(with(listReply(page()), d("data"), json::array())), nullptr},
        DecodeCase{"pageWithoutLinks", errorOf<List>, s(without(listReply(page()), d("links"))),
                   "data.links"},
        DecodeCase{"perPageNull", errorOf<List>, s(with(listReply(page()), d("per_page"), nullptr)),
                   "data.per_page", Reason::null},
        DecodeCase{"totalToNextNull", errorOf<List>,
                   s(with(with(with(listReply(page()), d("total"), nullptr), d("to"), nullptr),
                          d("next_page_url"), nullptr)),
                   nullptr},
        DecodeCase{"recordUserIDAsText", errorOf<List>,
                   s(with(listReply(page()), d("data/0/user_id"), "7")), "data.data[0].user_id",
                   Reason::wrongType},
        DecodeCase{"pageUserIDAsNumber", errorOf<List>, s(with(listReply(page()), d("user_id"), 7)),
                   "data.user_id", Reason::wrongType},
        DecodeCase{"pageUserIDAsText", errorOf<List>, s(with(listReply(page()), d("user_id"), "7")),
                   nullptr},
        DecodeCase{"linkUrlNull", errorOf<List>,
                   s(with(listReply(page()), d("links/1/url"), nullptr)), nullptr},
        DecodeCase{"linkActiveAsNumber", errorOf<List>,
                   s(with(listReply(page()), d("links/1/active"), 1)), "data.links[1].active",
                   Reason::wrongType},
        DecodeCase{"nullElement", errorOf<List>, s(with(listReply(page()), d("data/0"), nullptr)),
                   "data.data[0]", Reason::null},
        DecodeCase{"addWithoutDeletedAt", errorOf<Add>, s(envelope(blockData())), nullptr},
        DecodeCase{"addWithoutCreatedAt", errorOf<Add>,
                   s(without(envelope(blockData()), d("created_at"))), "data.created_at"},
        DecodeCase{"unblockWithNumber", errorOf<UnblockWebsiteModel>,
                   s(with(envelope(1), json::json_pointer("/status"), false)), nullptr},
        DecodeCase{"unblockWithoutData", errorOf<UnblockWebsiteModel>, s(envelope(std::nullopt)),
                   "data"},
        DecodeCase{"unblockDataNull", errorOf<UnblockWebsiteModel>, s(envelope(json(nullptr))),
                   "data", Reason::null}),
    [](const auto& p) { return std::string(p.param.name); });

// The whole numbers a record accepts: exactly those that fit a signed 64-bit integer, however
// they are written.
struct NumberCase {
  // Placed in the body as written, since the spelling of the number is what is being tested.
  const char* text;
  // Empty when the number has to be refused.
  std::optional<qint64> value;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.text; }

class WholeNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumbers, fitSixtyFourBitsExactly) {
  // The body is joined from text and not built with nlohmann::json, which would turn a spelling
  // such as 2e2 into its own form before the decoder saw it.
  const QByteArray body = "{\"status\":true,\"code\":" + QByteArray(GetParam().text) +
                          ",\"msg\":\"\",\"version\":\"\"}";
  auto decoded = decoding::decode<BaseModel<SyncURLModel>>(body);
  if (!GetParam().value) {
    // Only the refusal is checked, not its path or reason.
    EXPECT_TRUE(std::holds_alternative<DecodingError>(decoded)) << GetParam().text;
    return;
  }
  ASSERT_TRUE(std::holds_alternative<BaseModel<SyncURLModel>>(decoded)) << GetParam().text;
  // The exact comparison catches a value that was rounded on the way, which matters near the ends
  // of the range.
  EXPECT_EQ(std::get<BaseModel<SyncURLModel>>(decoded).code, *GetParam().value);
}

// A fraction or exponent is fine when the value is whole: 2.50E1 is 25, but 1.25e1 is 12.5 and is
// refused. The range ends are exact. 9.223372036854775807e18 is INT64_MAX, yet as a double it
// would round to 9223372036854775808, one too large, so reading through a double fails this case.
// In the same way 9223372036854775807.5 would lose its fraction. The texts hold characters that
// test names can't, so the cases go by their index.
INSTANTIATE_TEST_SUITE_P(Texts, WholeNumbers,
                         ::testing::Values(NumberCase{"200", 200}, NumberCase{"-3", -3},
                                           NumberCase{"200.0", 200}, NumberCase{"2e2", 200},
                                           NumberCase{"2.50E1", 25}, NumberCase{"-0.0", 0},
                                           NumberCase{"1.25e1", std::nullopt},
                                           NumberCase{"200.5", std::nullopt},
                                           NumberCase{"1e-1", std::nullopt},
                                           NumberCase{"9223372036854775807", INT64_MAX},
                                           NumberCase{"9.223372036854775807e18", INT64_MAX},
                                           NumberCase{"-9223372036854775808", INT64_MIN},
                                           NumberCase{"9223372036854775808", std::nullopt},
                                           NumberCase{"-9223372036854775809", std::nullopt},
                                           NumberCase{"9223372036854775807.5", std::nullopt},
                                           NumberCase{"1e19", std::nullopt},
                                           NumberCase{"18446744073709551616", std::nullopt},
                                           NumberCase{"1e400", std::nullopt}));

// What the records hold once read, and their diagnostic text.
TEST(RecordValues, keepWhatTheServiceSentAndHideTheSecretsInTheirText) {
  // `without` works on the bare record here, before it is wrapped, so the pointer is "/name" and
  // not "/data/name".
  auto decoded = decoding::decode<Auth>(
      QByteArray::fromStdString(envelope(without(auth(), json::json_pointer("/name"))).dump()));
  ASSERT_TRUE(std::holds_alternative<Auth>(decoded));
  const Auth& reply = std::get<Auth>(decoded);
  // Fatal, because `data` is optional in BaseModel and is dereferenced from here on.
  ASSERT_TRUE(reply.data);
  EXPECT_EQ(reply.data->id, 7);
  // A missing optional key leaves an empty value, not an empty text; in the description it appears
  // as nil.
  EXPECT_FALSE(reply.data->name);
  EXPECT_EQ(reply.data->deviceName, "MacBookPro18,1");
  EXPECT_EQ(reply.data->token, "session-token");
  ASSERT_TRUE(reply.data->pinProtection);
  EXPECT_EQ(reply.data->pinProtection->pin, 123456);
  const QString text = reply.description();
  // The values are 4321 from `otp` and 123456 from the nested PIN record, besides the token. The
  // nested one shows that hiding also has to work in a record printed as part of another.
  for (const char* secret : {"session-token", "4321", "123456"})
    EXPECT_FALSE(text.contains(QString::fromLatin1(secret))) << secret;
  EXPECT_TRUE(text.contains("deviceName: \"MacBookPro18,1\"")) << text.toStdString();
  EXPECT_TRUE(text.contains("name: nil")) << text.toStdString();

  auto list = decoding::decode<List>(QByteArray::fromStdString(listReply(page()).dump()));
  ASSERT_TRUE(std::holds_alternative<List>(list));
  // A reference into `list`, which must stay alive and unchanged while `onePage` is used.
  const BlockWebsiteModel& onePage = *std::get<List>(list).data;
  // Fatal, since the next lines index the vector; the same holds for the two links below.
  ASSERT_EQ(onePage.data.size(), 1u);
  EXPECT_EQ(onePage.data[0].id, 3);
  EXPECT_EQ(onePage.data[0].domain, "casino.example");
  // blockData() has no `deleted_at` at all, while the first link's `url` is null. Both end up as
  // an empty optional.
  EXPECT_FALSE(onePage.data[0].deletedAt);
  ASSERT_EQ(onePage.links.size(), 2u);
  EXPECT_FALSE(onePage.links[0].url);
  EXPECT_TRUE(onePage.links[1].active);
  EXPECT_EQ(onePage.total, 1);
  EXPECT_FALSE(onePage.nextPageURL);
}

}  // namespace
