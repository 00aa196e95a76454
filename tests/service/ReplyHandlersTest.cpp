/*
 * Feeds hand-built reply bodies straight into the reply handlers of CommonWS and checks the model
 * handed back, the preferences left behind and the lines written to standard output. The later
 * tests go through the operations themselves: a request travels to the local server, a queued
 * reply comes back, and both the form received and the completion are checked. Preferences are the
 * state these tests share with the handlers, so each test fills them first and compares them
 * afterwards. Success in a completion mostly means that the reply could be decoded, while the
 * envelope's own status is read from the model.
 */
#include "ServiceHarness.h"
#include "common/PreferenceKeys.h"
#include "platform/IORegistry.h"
#include "platform/UserDefaults.h"
#include "service/CommonWS.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

using nlohmann::json;

// The name has three forms: a text, a JSON null when json(nullptr) is passed, and no key at all
// when std::nullopt is passed. The last two are different replies, yet both must end with the
// stored name removed.
json user(std::optional<json> name = json("Ada")) {
  json record = {{"id", 42},
                 {"email", "ada@example.org"},
                 {"email_verified_at", "2024-01-01"},
                 {"device_name", "MacBookPro18,1"},
                 {"social_media", 0},
                 {"profile_id", "0"},
                 {"role_id", 2},
                 {"status", 1},
                 {"created_at", "2024-01-01"},
                 {"updated_at", "2024-01-01"}};
  if (name) record["name"] = *name;
  return record;
}
// The token is a recognisable text, so a test can search the captured output for it.
json authData(std::optional<json> name = json("Ada")) {
  json record = user(std::move(name));
  record["token"] = "session-token";
  return record;
}
// Without data the "data" key is left out altogether rather than sent as null. Leaving out the
// version gives a body that is valid JSON but can't be decoded as an envelope. The inner code
// stays 200 even when status is false, so refusal is expressed by status alone.
QByteArray reply(bool status, std::optional<json> data, bool withVersion = true) {
  json body = {{"status", status}, {"code", 200}, {"msg", "message"}};
  if (withVersion) body["version"] = "3";
  if (data) body["data"] = *data;
  return QByteArray::fromStdString(body.dump());
}

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// Each of the four values differs from those in user(), for example 7 against 42, so a later check
// can tell a kept fact from an overwritten one.
void storeFacts() {
  defaults().setObject(PreferenceKey::userEmail, "old@example.org");
  defaults().setObject(PreferenceKey::userName, "Old");
  defaults().setObject(PreferenceKey::userDevice, "iMac");
  defaults().setObject(PreferenceKey::userID, qint64(7));
}

// A null pointer or an empty id means that the key must hold no value, which is stricter than
// holding an empty text.
void expectFacts(const char* email, const char* name, const char* device,
                 std::optional<qint64> id) {
  auto text = [](const char* value) {
    return value ? std::optional<QString>(value) : std::nullopt;
  };
  EXPECT_EQ(defaults().stringForKey(PreferenceKey::userEmail), text(email));
  EXPECT_EQ(defaults().stringForKey(PreferenceKey::userName), text(name));
  EXPECT_EQ(defaults().stringForKey(PreferenceKey::userDevice), text(device));
  // The raw value is read because its type matters: a stored text "42" would also convert to 42
  // through toLongLong and hide the difference.
  const QVariant storedID = defaults().object(PreferenceKey::userID);
  if (id) {
    EXPECT_EQ(storedID.typeId(), QMetaType::LongLong) << "stored as a number";
    EXPECT_EQ(storedID.toLongLong(), *id);
  } else {
    EXPECT_FALSE(storedID.isValid());
  }
}

// Records what a handler passes to its completion. The returned callback keeps a pointer to this
// object, so the Result must stay in place and outlive any call. Model and success hold the latest
// call only, while calls keeps counting and so reveals a completion that ran twice.
template <class T>
struct Result {
  int calls = 0;
  std::optional<T> model;
  bool success = false;
  CommonWS::Completion<T> completion() {
    return [this](std::optional<T> m, bool s) {
      ++calls;
      model = std::move(m);
      success = s;
    };
  }
};

// A new fixture is built for each test, so the harness is in place before the body first touches
// defaults().
class AccountReplies : public ::testing::Test {
 protected:
  AccountReplies() : app() {}
  AppHarness app;
};

TEST_F(AccountReplies, signUpStoresTheFourFactsAndAbsentOnesRemoveTheirKey) {
  storeFacts();
  Result<BaseModel<AuthModel>> result;
  // The name arrives as JSON null here, so "Old" must disappear while the other three facts are
  // replaced.
  CommonWS::shared().handleSignupResponse(reply(true, authData(json(nullptr))),
                                          result.completion());
  ASSERT_EQ(result.calls, 1);
  EXPECT_TRUE(result.success);
  // Stops the test before the next line would dereference an absent model or absent data.
  ASSERT_TRUE(result.model && result.model->data);
  EXPECT_EQ(result.model->data->token, "session-token");
  expectFacts("ada@example.org", nullptr, "MacBookPro18,1", 42);
}

TEST_F(AccountReplies, aRefusedSignInWithoutDataRemovesTheFactsAndStillSucceeds) {
  storeFacts();
  Result<BaseModel<AuthModel>> result;
  CommonWS::shared().handleLoginResponse(reply(false, std::nullopt), result.completion());
  ASSERT_EQ(result.calls, 1);
  // Success is true although the envelope says false: the reply was decoded, and the refusal shows
  // only in the model's status. The missing data counts as four absent facts, so all four keys are
  // cleared.
  EXPECT_TRUE(result.success);
  EXPECT_FALSE(result.model->status);
  expectFacts(nullptr, nullptr, nullptr, std::nullopt);
}

TEST_F(AccountReplies, anUndecodableReplyChangesNothingAndSaysWhy) {
  storeFacts();
  Result<BaseModel<AuthModel>> result;
  ::testing::internal::CaptureStdout();
  // The first body is complete except for its version and the second call has no body. Both share
  // one Result, so two calls are expected, and the success and model checked below are those of
  // the second.
  CommonWS::shared().handleSignupResponse(reply(true, authData(), false), result.completion());
  CommonWS::shared().handleLoginResponse(std::nullopt, result.completion());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.calls, 2);
  EXPECT_FALSE(result.success);
  EXPECT_FALSE(result.model);
  expectFacts("old@example.org", "Old", "iMac", 7);
  EXPECT_NE(out.find("Error while decoding - the key \"version\" is missing\n"), std::string::npos)
      << out;
  // The first body did contain the token, so this shows that the decoding error is reported
  // without printing the reply.
  EXPECT_EQ(out.find("session-token"), std::string::npos);
}

// A refused or undecodable profile update leaves the signed-in user's facts in place: later
// requests send the stored "user_id".
TEST_F(AccountReplies, aProfileUpdateStoresOnlyWhatAnAcceptedUpdateReturns) {
  // The field decodes is the expected success flag, which is independent of whether the update was
  // accepted: both refused cases still decode.
  struct Case {
    const char* name;
    std::optional<QByteArray> body;
    bool decodes;
  };
  for (const Case& c : {Case{"refusedWithoutData", reply(false, std::nullopt), true},
                        Case{"refusedWithData", reply(false, user("Mallory")), true},
                        Case{"acceptedWithoutData", reply(true, std::nullopt), true},
                        Case{"undecodable", reply(true, user(), false), false},
                        Case{"noBody", std::nullopt, false}}) {
    SCOPED_TRACE(c.name);
    // Stored anew in every round, so a case that changed the facts can't affect the next one.
    storeFacts();
    Result<BaseModel<UpdateProfile>> result;
    CommonWS::shared().handleUpdateProfileResponse(c.body, result.completion());
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.success, c.decodes);
    expectFacts("old@example.org", "Old", "iMac", 7);
  }
  Result<BaseModel<UpdateProfile>> result;
  // The last round left the old facts in place, so this accepted update has something to replace.
  // Its record has no name key, and "Old" must therefore be removed, not kept.
  CommonWS::shared().handleUpdateProfileResponse(reply(true, user(std::nullopt)),
                                                 result.completion());
  EXPECT_TRUE(result.success);
  expectFacts("ada@example.org", nullptr, "MacBookPro18,1", 42);
}

TEST_F(AccountReplies, theForgotPasswordReplyStoresNothing) {
  storeFacts();
  Result<BaseModel<AuthModel>> result;
  // The reply has no data, which would clear the four facts in the sign-in handler. Here they must
  // survive, because asking for a new password doesn't change who is signed in.
  CommonWS::shared().handleForgotPasswordResponse(reply(true, std::nullopt), result.completion());
  EXPECT_TRUE(result.success);
  expectFacts("old@example.org", "Old", "iMac", 7);
}

TEST_F(AccountReplies, signOutPassesTheReplysStatus) {
  // The expected flag is the envelope's status when the reply decodes and false otherwise, so the
  // caller can't tell a refusal from an unreadable reply. Only the written line separates the two.
  struct Case {
    const char* name;
    QByteArray body;
    bool expected;
    const char* line;
  };
  // The sign-out reply needs its "data" key, and an empty array satisfies it. The case without
  // data fails to decode, unlike a sign-in reply of the same shape.
  const json empty = json::array();
  for (const Case& c :
       {Case{"accepted", reply(true, empty), true, "Logout Response - LogoutModel(status: true"},
        Case{"refused", reply(false, empty), false, "Logout Response - LogoutModel(status: false"},
        Case{"withoutData", reply(true, std::nullopt), false, "Error while decoding - "},
        Case{"notJSON", "<html>", false, "Error while decoding - "}}) {
    SCOPED_TRACE(c.name);
    std::vector<bool> passed;
    ::testing::internal::CaptureStdout();
    CommonWS::shared().handleLogoutResponse(c.body, [&](bool status) { passed.push_back(status); });
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Comparing the whole list checks the value and the number of calls together: no call or a
    // second call fails as well.
    EXPECT_EQ(passed, std::vector<bool>{c.expected});
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the line. The expected text stops after the status, leaving the rest of
    // the description open.
    EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
  }
}

TEST_F(AccountReplies, envelopeShapedRepliesAreReadWhole) {
  Result<DisablePinModel> removal;
  // An accepted status isn't enough here: without "data" this model can't be decoded, so success
  // is false.
  CommonWS::shared().handleRemovePinResponse(reply(true, std::nullopt), removal.completion());
  EXPECT_EQ(removal.calls, 1);
  EXPECT_FALSE(removal.success);
  Result<UnblockWebsiteModel> unblock;
  // A plain number as data decodes, and a false status still gives success. The caller has to look
  // at the model's status to learn of the refusal.
  CommonWS::shared().handleUnblockWebsiteResponse(reply(false, json(0)), unblock.completion());
  EXPECT_TRUE(unblock.success);
  EXPECT_FALSE(unblock.model->status);
  EXPECT_EQ(unblock.model->msg, "message");
}

// --- The status sync ---

struct SyncCase {
  const char* name;
  QByteArray body;
  // An empty value also means that the completion must not run, since the two always go together
  // in this test.
  std::optional<bool> stored;  // nothing: "isPinSeted" keeps its value
  const char* line;            // a line the handler writes, if any
};

// GoogleTest finds this function through the argument's namespace and prints the case name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class SyncReply : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncReply, storesWhetherTheAccountHasAPinAndCompletesOnlyOnSuccess) {
  const SyncCase& c = GetParam();
  AppHarness app;
  // One starting value couldn't tell keeping from storing. With "statusFalse" the flag must stay
  // false and then stay true, while "withoutData" must turn true into false.
  for (const bool before : {false, true}) {
    defaults().setBool(PreferenceKey::isPinSeted, before);
    int completions = 0;
    ::testing::internal::CaptureStdout();
    CommonWS::shared().handleSyncURLResponse(c.body, [&] { ++completions; });
    const std::string out = ::testing::internal::GetCapturedStdout();
    // For a case with no stored value the expectation falls back to before, which means unchanged.
    EXPECT_EQ(defaults().boolForKey(PreferenceKey::isPinSeted), c.stored.value_or(before));
    EXPECT_EQ(completions, c.stored ? 1 : 0);
    if (c.line) {
      EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
  }
}

// A complete record that decodes. The cases below use its presence, not its contents: null or a
// missing key means no PIN, whereas an empty object is a decoding error and changes nothing.
const json pinRecord = {{"id", 1}, {"user_id", 42}, {"time", 12}, {"pin", 123456}};

// An accepted reply stores true or false depending on whether a PIN record is present, and a
// refused one stores nothing even when it carries a record. The last case is written out as text
// because reply() takes a bool and so can't produce a status of the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Replies, SyncReply,
    ::testing::Values(
        SyncCase{"withPinProtection", reply(true, json{{"pin_protection", pinRecord}}), true,
                 nullptr},
        SyncCase{"pinProtectionNull", reply(true, json{{"pin_protection", nullptr}}), false,
                 nullptr},
        SyncCase{"withoutPinProtection", reply(true, json{{"platform_unique_id", "X"}}), false,
                 nullptr},
        SyncCase{"withoutData", reply(true, std::nullopt), false, nullptr},
        SyncCase{"statusFalse", reply(false, json{{"pin_protection", pinRecord}}), std::nullopt,
                 "error in syncing stauts false\n"},
        SyncCase{"withoutVersion", reply(true, json{{"pin_protection", pinRecord}}, false),
                 std::nullopt, "Error while decoding - "},
        SyncCase{"pinProtectionUndecodable", reply(true, json{{"pin_protection", json::object()}}),
                 std::nullopt, "Error while decoding - "},
        SyncCase{"statusAsText", R"({"status":"true","code":200,"msg":"","version":""})",
                 std::nullopt, "Error while decoding - "}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StatusSync, aSyncWithoutCompletionStillStores) {
  AppHarness app;
  // The empty completion must be tested before it is called, and storing the flag must not depend
  // on it.
  CommonWS::shared().handleSyncURLResponse(reply(true, json{{"pin_protection", pinRecord}}), {});
  EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
}

// Over real HTTP: the request carries exactly the device identifier, and an HTTP 500 reply with
// an accepted envelope still counts after the alert.
TEST(StatusSync, sendsTheDeviceIdentifierAndHonoursAnAcceptedEnvelopeAfterAnHttpError) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  // Set before the request, because the identifier is read while the form is built.
  platform::IORegistry::setPropertiesForTesting(
      QMap<QString, QVariant>{{"IOPlatformUUID", "5C3A61E4-0F0B-4F5E-9C77-2E1D3B4A5F60"}});
  service.server->queueReply(
      "sync-url",
      DevServer::Reply::json(
          500, json::parse(reply(true, json{{"pin_protection", pinRecord}}).toStdString())));
  int completions = 0;
  CommonWS::shared().syncURL([&] {
    ++completions;
    // Checked inside the completion to fix the order: the alert has been shown and the flag stored
    // by the time the caller hears of the sync.
    EXPECT_EQ(platform::Alert::history().size(), 1);
    EXPECT_TRUE(defaults().boolForKey(PreferenceKey::isPinSeted));
  });
  ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
  EXPECT_EQ(platform::Alert::history().first().informativeText, "error Code :500");
  const auto requests = service.server->requestsTo("sync-url");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].form, (QList<QPair<QString, QString>>{
                                  {"platform_unique_id", "5C3A61E4-0F0B-4F5E-9C77-2E1D3B4A5F60"}}));

  // Without an identifier the sync still goes out, with the empty text.
  platform::IORegistry::setPropertiesForTesting(QMap<QString, QVariant>{});
  CommonWS::shared().syncURL([&] { ++completions; });
  ASSERT_TRUE(waitUntil([&] { return completions == 2; }));
  EXPECT_EQ(service.server->requestsTo("sync-url").back().field("platform_unique_id"), "");
  // Passing no map ends the override and returns to the machine's own properties. An empty map
  // would stay in force and leave later tests without an identifier.
  platform::IORegistry::setPropertiesForTesting(std::nullopt);
}

TEST(DeviceIdentifier, isTheRegistryTextAndNothingElse) {
  auto& operations = CommonWS::shared();
  platform::IORegistry::setPropertiesForTesting(QMap<QString, QVariant>{{"IOPlatformUUID", "ABC"}});
  EXPECT_EQ(operations.platformUniqueID(), "ABC");
  platform::IORegistry::setPropertiesForTesting(
      QMap<QString, QVariant>{{"IOPlatformUUID", QByteArray("ABC")}});
  // A QVariant holding a QByteArray converts to QString readily, so the type has to be checked
  // before the value is taken.
  EXPECT_EQ(operations.platformUniqueID(), std::nullopt) << "a data value is not text";
  platform::IORegistry::setPropertiesForTesting(
      QMap<QString, QVariant>{{"model", QByteArray("Mac")}});
  EXPECT_EQ(operations.platformUniqueID(), std::nullopt);

  // This machine's own: a stable upper-case UUID, which never is the machine id itself.
  platform::IORegistry::setPropertiesForTesting(std::nullopt);
  const auto uuid = operations.platformUniqueID();
  ASSERT_TRUE(uuid);
  EXPECT_TRUE(
      QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(*uuid).hasMatch())
      << uuid->toStdString();
  // A second read must give the same value, which rules out an identifier generated anew on each
  // call.
  EXPECT_EQ(operations.platformUniqueID(), uuid);
  QFile machineID("/etc/machine-id");
  if (machineID.open(QIODevice::ReadOnly)) {
    // The file holds the id in lower case and without dashes. It is raised to upper case, and the
    // dashes are taken out of the UUID, because otherwise the two would differ in form and the
    // comparison could never fail. Where the file can't be opened, this check is skipped.
    const QString id = QString::fromLatin1(machineID.readAll().trimmed()).toUpper();
    EXPECT_NE(QString(*uuid).remove(u'-'), id);
  }
}

// --- The form builders, as their requests reach the server ---

struct BuilderCase {
  const char* name;
  // The counter is passed in because the cases are built before the test that owns it runs.
  std::function<void(int& completions)> call;
  const char* endpoint;
  QList<QPair<QString, QString>> form;  // in body order: sorted by name
};

void PrintTo(const BuilderCase& c, std::ostream* os) { *os << c.name; }

class FormBuilder : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(FormBuilder, sendsItsFieldsAndHandsTheReplyToItsHandler) {
  const BuilderCase& c = GetParam();
  // The stored 42 is the source of each "user_id" in the expected forms, as no operation is given
  // it as an argument.
  ServiceHarness service({{PreferenceKey::userID, qint64(42)}});
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  // A refusal without data is a reply that the handlers of all these operations can decode, so one
  // body serves every case.
  service.server->queueReply(
      c.endpoint, DevServer::Reply::raw(200, reply(false, std::nullopt), "application/json"));
  int completions = 0;
  c.call(completions);
  ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
  const auto requests = service.server->requestsTo(c.endpoint);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].form, c.form);
}

// The generic model parameter lets one callback fit operations with different model types. It
// holds the counter by reference, so the counter must live until the reply has arrived.
auto counted = [](int& completions) {
  return [&completions](auto model, bool success) {
    EXPECT_TRUE(model && success);
    ++completions;
  };
};

// The values are chosen to show that they pass through unchanged: "012345" keeps its leading zero,
// " Ada " its spaces and "Casino.example" its capital, and an empty device name is still sent.
// Where two arguments are both texts, the expected form also fixes their order, such as time
// before PIN in setupPin.
INSTANTIATE_TEST_SUITE_P(
    Operations, FormBuilder,
    ::testing::Values(
        BuilderCase{"signup",
                    [](int& n) {
                      // The space and the ampersand have a meaning of their own in a form body, so
                      // the server gets these fields back intact only if they were encoded.
                      CommonWS::shared().signup("a b@c.d", "pw&1", 0, "MacBookPro18,1", counted(n));
                    },
                    "signup",
                    {{"device_name", "MacBookPro18,1"},
                     {"email", "a b@c.d"},
                     {"password", "pw&1"},
                     {"profile_id", "0"},
                     {"social_media", "0"}}},
        BuilderCase{"signupWithGoogle",
                    [](int& n) { CommonWS::shared().signup("e", "p", 2, "d", counted(n)); },
                    "signup",
                    {{"device_name", "d"},
                     {"email", "e"},
                     {"password", "p"},
                     {"profile_id", "0"},
                     {"social_media", "2"}}},
        BuilderCase{
            "updateProfile",
            [](int& n) { CommonWS::shared().updateProfile(" Ada ", "", "new", counted(n)); },
            "update-profile",
            {{"device_name", ""}, {"name", " Ada "}, {"password", "new"}}},
        BuilderCase{"setupPin",
                    [](int& n) { CommonWS::shared().setupPin("48", "012345", counted(n)); },
                    "setupPin",
                    {{"pin", "012345"}, {"time", "48"}}},
        BuilderCase{"checkPin",
                    [](int& n) { CommonWS::shared().checkPin(3, "123456", counted(n)); },
                    "checkPin",
                    {{"attempt", "3"}, {"pin", "123456"}, {"user_id", "42"}}},
        BuilderCase{"retrievePin",
                    [](int& n) { CommonWS::shared().retrievePin(counted(n)); },
                    "retrievePin",
                    {{"user_id", "42"}}},
        BuilderCase{"updatePin",
                    [](int& n) { CommonWS::shared().updatePin("111111", "222222", counted(n)); },
                    "updatePin",
                    {{"old_pin", "111111"}, {"pin", "222222"}}},
        BuilderCase{"getBlockWebsiteByUser",
                    [](int& n) { CommonWS::shared().getBlockWebsiteByUser(counted(n)); },
                    "getblockwebsitebyuser",
                    {{"user_id", "42"}}},
        BuilderCase{"blockWebsite",
                    [](int& n) { CommonWS::shared().blockWebsite("Casino.example", counted(n)); },
                    "blockwesitebyuser",
                    {{"domain", "Casino.example"}, {"user_id", "42"}}}),
    [](const auto& p) { return std::string(p.param.name); });

// "user_id" as the forms read it: a number's decimal digits, a text as it is, nothing as the
// empty text.
TEST(FormBuilderUserID, readsTheStoredIdentifierAsText) {
  ServiceHarness service;
  ASSERT_TRUE(service.started);
  service.attachMonitor();
  int completions = 0;
  // The last number is 2^53 + 1, which a double can't hold: passing through one would turn the
  // final 3 into a 2.
  for (const QVariant& stored : {QVariant(), QVariant("abc"), QVariant(qint64(9007199254740993))}) {
    defaults().setObject(PreferenceKey::userID, stored);
    service.server->queueReply(
        "retrievePin", DevServer::Reply::raw(200, reply(true, std::nullopt), "application/json"));
    CommonWS::shared().retrievePin([&](auto, bool) { ++completions; });
    // Taken before the reply is waited for, so it is the count so far plus this round's single
    // completion: 1, then 2, then 3.
    const int expected = completions + 1;
    ASSERT_TRUE(waitUntil([&] { return completions == expected; }));
    // Qt treats a null QString and an empty one as equal, so the round without a stored value
    // accepts an empty field.
    EXPECT_EQ(service.server->requestsTo("retrievePin").back().field("user_id"),
              stored.isValid() ? stored.toString() : QString());
  }
}

}  // namespace
