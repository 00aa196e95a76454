/*
 * Turns the service's operations into form POSTs and their replies into typed records. A builder
 * fills the form, send() passes it to ApiManager together with a handler, and the handler decodes
 * the body and calls the completion. A request that fails before a usable reply is only logged, so
 * its completion does not run. The preferences link the calls: account replies store the user's
 * facts, later forms read "user_id" back from them, and the status sync keeps the PIN flag
 * current.
 */
#include "service/CommonWS.h"

#include "common/Diagnostics.h"
#include "common/PreferenceKeys.h"
#include "platform/IORegistry.h"
#include "platform/UserDefaults.h"
#include "service/ApiManager.h"
#include "service/SyncURLModel.h"

namespace {

template <class T>
using Completion = CommonWS::Completion<T>;

void printDecodingError(const decoding::DecodingError& error) {
  diagnostics::line(QStringLiteral("Error while decoding - ") + error.description());
}

// Decodes the body as T; prints why when it does not decode.
template <class T>
std::optional<T> decodeReply(const CommonWS::Body& body) {
  // The decoder answers with either the record or an error. The error ends here, in the log;
  // callers learn only that there is no record.
  auto decoded = decoding::decode<T>(body);
  if (auto* error = std::get_if<decoding::DecodingError>(&decoded)) {
    printDecodingError(*error);
    return std::nullopt;
  }
  // std::get gives a reference into the variant, so without the move the whole record would be
  // copied.
  return std::move(std::get<T>(decoded));
}

template <class T>
void handToCompletion(const CommonWS::Body& body, const Completion<T>& completion) {
  auto model = decodeReply<T>(body);
  // True means only that the body decoded. An envelope can decode and still have `status` false,
  // so completions have to look at both.
  const bool decoded = model.has_value();
  if (completion) completion(std::move(model), decoded);
}

// The four account facts from a reply's user record; an absent value removes its key.
template <class Data>
void storeAccountFacts(const std::optional<Data>& data) {
  // The keys are written as a set, so facts of two accounts do not mix: a record without a name
  // clears the name left by an earlier one, and no record at all clears all four, after which
  // storedUserID() gives the empty text.
  auto& defaults = platform::UserDefaults::standard();
  // Turns a missing text into an invalid QVariant, the value that removes a key, instead of
  // storing an empty text.
  auto text = [](const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
  };
  defaults.setObject(PreferenceKey::userEmail, data ? QVariant(data->email) : QVariant());
  defaults.setObject(PreferenceKey::userName, data ? text(data->name) : QVariant());
  defaults.setObject(PreferenceKey::userDevice, data ? QVariant(data->deviceName) : QVariant());
  defaults.setObject(PreferenceKey::userID, data ? QVariant(data->id) : QVariant());
}

// Serves sign-up and login. A body that does not decode leaves the stored facts untouched; one
// that decodes replaces them whatever its `status`, so a reply without a user record clears them.
void handleAccountReply(const CommonWS::Body& body,
                        const Completion<BaseModel<AuthModel>>& completion) {
  auto model = decodeReply<BaseModel<AuthModel>>(body);
  if (!model) {
    if (completion) completion(std::nullopt, false);
    return;
  }
  // Stored before the completion runs, so that it can already read the new facts or send a request
  // that needs "user_id".
  storeAccountFacts(model->data);
  if (completion) completion(std::move(model), true);
}

// "user_id" as text: a stored text as it is, a stored number as its decimal digits, the empty
// text when there is none.
QString storedUserID() {
  const QVariant value = platform::UserDefaults::standard().object(PreferenceKey::userID);
  // The type stored decides the text: the text "42", the integer 42 and the double 42.0 all give
  // "42".
  switch (value.typeId()) {
    case QMetaType::QString:
      return value.toString();
    case QMetaType::Bool:
      // Spelled as a digit because QVariant's own text for a bool would be "true" or "false".
      return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return QString::number(value.toLongLong());
    case QMetaType::Double:
      // Seventeen significant digits identify a double exactly, and whole numbers of up to 17
      // digits come out without an exponent; the default of six digits would turn 1234567 into
      // "1.23457e+06".
      return QString::number(value.toDouble(), 'g', 17);
    default:
      return {};
  }
}

// T is deduced from both the completion and the handler, so pairing a completion with a handler
// for another record does not compile.
template <class T>
void send(WebService endpoint, const FormFields& form, const Completion<T>& completion,
          void (CommonWS::*handler)(const CommonWS::Body&, const Completion<T>&)) {
  // The completion is captured by copy because the reply arrives after the caller's reference may
  // be gone. The handler is a member pointer and is called on the shared instance.
  ApiManager::shared().request(endpoint, form, &CommonWS::printApiError,
                               [completion, handler](const CommonWS::Body& body) {
                                 (CommonWS::shared().*handler)(body, completion);
                               });
}

}  // namespace

CommonWS& CommonWS::shared() {
  static CommonWS operations;
  return operations;
}

// --- Form builders ---

void CommonWS::signup(const QString& email, const QString& password, qint64 socialMedia,
                      const QString& deviceName, Completion<BaseModel<AuthModel>> completion) {
  // The form takes the caller's values as they are; only "profile_id" is fixed, at "0".
  const FormFields form{{"social_media", QString::number(socialMedia)},
                        {"device_name", deviceName},
                        {"email", email},
                        {"password", password},
                        {"profile_id", QStringLiteral("0")}};
  send(WebService::signup, form, completion, &CommonWS::handleSignupResponse);
}

void CommonWS::updateProfile(const QString& name, const QString& deviceName,
                             const QString& password,
                             Completion<BaseModel<UpdateProfile>> completion) {
  const FormFields form{{"name", name}, {"device_name", deviceName}, {"password", password}};
  send(WebService::updateProfile, form, completion, &CommonWS::handleUpdateProfileResponse);
}

void CommonWS::setupPin(const QString& time, const QString& pin,
                        Completion<BaseModel<SetupPinModel>> completion) {
  // The form names no user, so only the token in the request's headers ties the PIN to an account;
  // updatePin() does the same.
  send(WebService::setupPin, {{"time", time}, {"pin", pin}}, completion,
       &CommonWS::handleSetupPinResponse);
}

void CommonWS::checkPin(qint64 attempt, const QString& pin,
                        Completion<BaseModel<CheckPinModel>> completion) {
  // The number of the attempt is kept by the caller and sent as given. "user_id" is read at the
  // moment of the call; if none is stored, the request still goes out with an empty one.
  const FormFields form{
      {"user_id", storedUserID()}, {"attempt", QString::number(attempt)}, {"pin", pin}};
  send(WebService::checkPin, form, completion, &CommonWS::handleCheckPinResponse);
}

void CommonWS::retrievePin(Completion<BaseModel<RetrievePinModel>> completion) {
  send(WebService::retrievePin, {{"user_id", storedUserID()}}, completion,
       &CommonWS::handleRetrievePinResponse);
}

void CommonWS::updatePin(const QString& oldPin, const QString& pin,
                         Completion<BaseModel<UpdatePinModel>> completion) {
  send(WebService::updatePin, {{"old_pin", oldPin}, {"pin", pin}}, completion,
       &CommonWS::handleUpdatePinResponse);
}

void CommonWS::getBlockWebsiteByUser(Completion<BaseModel<BlockWebsiteModel>> completion) {
  send(WebService::getBlockWebsiteByUser, {{"user_id", storedUserID()}}, completion,
       &CommonWS::handleBlockListResponse);
}

void CommonWS::blockWebsite(const QString& domain, Completion<BaseModel<BlockData>> completion) {
  // The domain is sent as received, without trimming or checking, so any normalising is up to the
  // caller.
  send(WebService::blockWebsite, {{"user_id", storedUserID()}, {"domain", domain}}, completion,
       &CommonWS::handleBlockWebsiteResponse);
}

// --- Reply handlers ---

void CommonWS::handleSignupResponse(const Body& body,
                                    const Completion<BaseModel<AuthModel>>& completion) {
  handleAccountReply(body, completion);
}

void CommonWS::handleLoginResponse(const Body& body,
                                   const Completion<BaseModel<AuthModel>>& completion) {
  handleAccountReply(body, completion);
}

void CommonWS::handleForgotPasswordResponse(const Body& body,
                                            const Completion<BaseModel<AuthModel>>& completion) {
  // The reset sheet is gone by now: an undecodable reply is only logged.
  auto model = decodeReply<BaseModel<AuthModel>>(body);
  if (!model) {
    diagnostics::line(diagnostics::decodeErrorLine);
    return;
  }
  // Decodes the same record as a login but stores nothing from it, so a password reset leaves the
  // stored "user_id" alone.
  if (completion) completion(std::move(model), true);
}

void CommonWS::handleUpdateProfileResponse(const Body& body,
                                           const Completion<BaseModel<UpdateProfile>>& completion) {
  auto model = decodeReply<BaseModel<UpdateProfile>>(body);
  if (!model) {
    if (completion) completion(std::nullopt, false);
    return;
  }
  // Later requests send the stored "user_id": only an accepted update with its user record may
  // change the facts.
  if (model->status && model->data) storeAccountFacts(model->data);
  // A refused update arrives here too, with the flag true and the model's `status` false; the
  // stored facts are then unchanged.
  if (completion) completion(std::move(model), true);
}

// This handler and the other one-line ones exist as members so that their address fits send(). On
// a body that does not decode, the completion still runs, with no model and false.
void CommonWS::handleSetupPinResponse(const Body& body,
                                      const Completion<BaseModel<SetupPinModel>>& completion) {
  handToCompletion(body, completion);
}

void CommonWS::handleCheckPinResponse(const Body& body,
                                      const Completion<BaseModel<CheckPinModel>>& completion) {
  handToCompletion(body, completion);
}

void CommonWS::handleRetrievePinResponse(
    const Body& body, const Completion<BaseModel<RetrievePinModel>>& completion) {
  handToCompletion(body, completion);
}

void CommonWS::handleUpdatePinResponse(const Body& body,
                                       const Completion<BaseModel<UpdatePinModel>>& completion) {
  handToCompletion(body, completion);
}

// The model is not wrapped in BaseModel, because the PIN removal answers with a list of texts
// under "data" instead of a record.
void CommonWS::handleRemovePinResponse(const Body& body,
                                       const Completion<DisablePinModel>& completion) {
  handToCompletion(body, completion);
}

void CommonWS::handleBlockListResponse(const Body& body,
                                       const Completion<BaseModel<BlockWebsiteModel>>& completion) {
  handToCompletion(body, completion);
}

void CommonWS::handleBlockWebsiteResponse(const Body& body,
                                          const Completion<BaseModel<BlockData>>& completion) {
  handToCompletion(body, completion);
}

void CommonWS::handleUnblockWebsiteResponse(const Body& body,
                                            const Completion<UnblockWebsiteModel>& completion) {
  handToCompletion(body, completion);
}

// The completion gets a single bool, so a body that does not decode and a logout the service
// refused look the same to it; only the log tells them apart.
void CommonWS::handleLogoutResponse(const Body& body, const std::function<void(bool)>& completion) {
  const auto model = decodeReply<LogoutModel>(body);
  if (!model) {
    if (completion) completion(false);
    return;
  }
  diagnostics::line(QStringLiteral("Logout Response - ") + model->description());
  if (completion) completion(model->status);
}

void CommonWS::printApiError(const ServiceError& error) {
  diagnostics::line(QStringLiteral("error found in api calling : ") + error.description);
}

// --- Status sync and device identifier ---

std::optional<QString> CommonWS::platformUniqueID() const {
  const auto property =
      platform::IORegistry::platformExpertProperty(QStringLiteral("IOPlatformUUID"));
  // A property of another type counts as missing, since toString() could turn it into a text that
  // is no identifier.
  if (!property || property->typeId() != QMetaType::QString) return std::nullopt;
  return property->toString();
}

void CommonWS::syncURL(std::function<void()> completion) {
  // Without a hardware UUID the sync still goes out, with the empty text.
  const FormFields form{{"platform_unique_id", platformUniqueID().value_or(QString())}};
  // The completion moves into the callback, which outlives this call.
  ApiManager::shared().request(WebService::syncURL, form, &CommonWS::printApiError,
                               [completion = std::move(completion)](const Body& body) {
                                 CommonWS::shared().handleSyncURLResponse(body, completion);
                               });
}

// The completion runs only after a sync that decoded with `status` true. In the other cases it is
// not called at all, and the stored flag keeps its value.
void CommonWS::handleSyncURLResponse(const Body& body, const std::function<void()>& completion) {
  const auto model = decodeReply<BaseModel<SyncURLModel>>(body);
  if (!model) return;
  if (!model->status) {
    diagnostics::line(QStringLiteral("error in syncing stauts false"));
    return;
  }
  // A reply without a "data" record counts as having no PIN, so it turns a stored true into false.
  const bool hasPin = model->data && model->data->pinProtection;
  // Most syncs confirm what is stored: only a change is written (each write reaches the disk).
  auto& defaults = platform::UserDefaults::standard();
  // Read as a raw value because boolForKey() cannot tell a missing key from false. With nothing
  // stored, a first sync without a PIN still writes false, and a value of another type, such as
  // the number 1, is replaced by a real bool.
  const QVariant stored = defaults.object(PreferenceKey::isPinSeted);
  if (stored.typeId() != QMetaType::Bool || stored.toBool() != hasPin)
    defaults.setBool(PreferenceKey::isPinSeted, hasPin);
  // Called after the write, so the completion reads the flag as this sync left it.
  if (completion) completion();
}
