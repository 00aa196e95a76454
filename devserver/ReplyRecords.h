#pragma once

#include "ServiceState.h"

#include <nlohmann/json.hpp>

#include <optional>

// The JSON records of the service's replies. PIN values are never sent back: the records that
// carry a "pin" member hold 0 or the empty text there.
namespace devserver::records {

using nlohmann::json;

json envelope(bool status, int code, const QString& msg, std::optional<json> data = {});

json user(const AccountRecord& account);            // the account without token and PIN
json auth(const AccountRecord& account, const QByteArray& token);
json pinProtection(const AccountRecord& account);   // json(nullptr) without a PIN
json setupPin(const AccountRecord& account);
json checkPin(const AccountRecord& account);
json updatePin(const AccountRecord& account);
json retrievePin(const AccountRecord& account);
json blockData(const BlockedSite& site);
json blockPage(const std::vector<const BlockedSite*>& sites, int page, int perPage,
               const QString& listUrl);

}  // namespace devserver::records
