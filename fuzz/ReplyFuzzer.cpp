// Every reply body the service could send, through everything this side does with one: the
// HTTP client's acceptance, gzip decoding, the diagnostic masking and printing, and every
// record's decoder with the record's own diagnostic text.
#include "account/AccountModels.h"
#include "account/FacebookModels.h"
#include "blocking/BlockWebsiteModels.h"
#include "common/Diagnostics.h"
#include "common/JsonText.h"
#include "pin/PinModels.h"
#include "platform/HttpGzip.h"
#include "service/BaseModel.h"
#include "service/SyncURLModel.h"

#include <cstdint>
#include <cstdio>

namespace {

template <class T>
QString describe(const T& record) {
  if constexpr (requires { record.description(); }) {
    return record.description();
  } else {
    return {};
  }
}

template <class T>
size_t decodeAs(const QByteArray& body) {
  auto decoded = decoding::decode<T>(body);
  if (auto* error = std::get_if<decoding::DecodingError>(&decoded))
    return static_cast<size_t>(error->description().size());
  return static_cast<size_t>(describe(std::get<T>(decoded)).size());
}

template <class... T>
size_t decodeAsEach(const QByteArray& body) {
  return (decodeAs<T>(body) + ...);
}

void readReply(const QByteArray& body) {
  (void)jsontext::notJSONReason(body);
  printJSON(body, QStringLiteral("fuzz"));
  volatile size_t sink =
      decodeAsEach<BaseModel<AuthModel>, BaseModel<UpdateProfile>, LogoutModel,
                   BaseModel<SetupPinModel>, BaseModel<CheckPinModel>, BaseModel<RetrievePinModel>,
                   BaseModel<UpdatePinModel>, DisablePinModel, BaseModel<UserModel>,
                   BaseModel<BlockWebsiteModel>, BaseModel<BlockData>, UnblockWebsiteModel,
                   BaseModel<SyncURLModel>, FacebokGraphAPIModel>(body);
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The diagnostic lines are written and thrown away; libFuzzer reports on standard error.
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  readReply(body);
  // A body that is gzip data goes through again as what it inflates to.
  auto inflated = platform::gunzip(body, 1024 * 1024);
  if (auto* content = std::get_if<QByteArray>(&inflated)) readReply(*content);
  return 0;
}
