/*
 * Builds the JSON of the service's replies from account, PIN and site records, without changing
 * them. Records are made from one another: auth() adds a token and the PIN record to user(), and
 * the PIN records start from pinBase(). These differ in the types of "time" and "pin", so they
 * can't be merged into one without changing what clients receive.
 */
#include "ReplyRecords.h"

namespace devserver::records {

namespace {

std::string text(const QString& value) { return value.toStdString(); }

json optionalText(const std::optional<QString>& value) {
  return value ? json(text(*value)) : json(nullptr);
}

std::string currentTime() {
  return QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// The members that every PIN record shares; "time" and "pin" differ in type between them.
json pinBase(const AccountRecord& account) {
  // Not checked here: the account must have a PIN. pinProtection() tests for it, while setupPin()
  // and updatePin() rely on their callers.
  const PinRecord& pin = *account.pin;
  return {{"id", pin.id},
          {"user_id", account.id},
          {"is_block", pin.isLocked(QDateTime::currentDateTimeUtc()) ? 1 : 0},
          {"current_time", currentTime()},
          {"created_at", text(pin.createdAt)},
          {"updated_at", text(pin.updatedAt)},
          {"deleted_at", nullptr}};
}

}  // namespace

json envelope(bool status, int code, const QString& msg, std::optional<json> data) {
  json reply = {{"status", status}, {"code", code}, {"msg", text(msg)}, {"version", "v3"}};
  // Without data the member is left out altogether; a JSON null passed in gives "data": null
  // instead.
  if (data) reply["data"] = std::move(*data);
  return reply;
}

json user(const AccountRecord& account) {
  return {{"id", account.id},
          {"name", optionalText(account.name)},
          {"email", text(account.email)},
          {"email_verified_at", text(account.emailVerifiedAt)},
          {"device_name", text(account.deviceName)},
          {"mac_address", nullptr},
          {"social_media", account.socialMedia},
          {"profile_id", text(account.profileId)},
          {"otp", nullptr},
          {"role_id", 2},
          {"status", 1},
          {"created_at", text(account.createdAt)},
          {"updated_at", text(account.updatedAt)},
          {"deleted_at", nullptr}};
}

json auth(const AccountRecord& account, const QByteArray& token) {
  json record = user(account);
  record["token"] = token.toStdString();
  record["pin_protection"] = pinProtection(account);
  return record;
}

json pinProtection(const AccountRecord& account) {
  // A JSON null, so auth() still has a "pin_protection" member for an account without a PIN.
  if (!account.pin) return nullptr;
  json record = pinBase(account);
  record["time"] = account.pin->hours;
  // A fixed number in place of the PIN, which none of these records reveals.
  record["pin"] = 0;
  return record;
}

json setupPin(const AccountRecord& account) {
  json record = pinBase(account);
  // Text here, "12", where the other PIN records have the number 12.
  record["time"] = std::to_string(account.pin->hours);
  record["pin"] = "";
  return record;
}

json checkPin(const AccountRecord& account) { return pinProtection(account); }

json updatePin(const AccountRecord& account) {
  json record = pinBase(account);
  record["time"] = account.pin->hours;
  record["pin"] = "";
  return record;
}

json retrievePin(const AccountRecord& account) {
  // Needs an account with a PIN: a null record would become an object holding only "user".
  json record = pinProtection(account);
  record["user"] = user(account);
  return record;
}

json blockData(const BlockedSite& site) {
  return {{"id", site.id},
          {"user_id", site.userId},
          {"domain", text(site.domain)},
          {"created_at", text(site.createdAt)},
          {"updated_at", text(site.updatedAt)},
          {"deleted_at", nullptr}};
}

json blockPage(const std::vector<const BlockedSite*>& sites, int page, int perPage,
               const QString& listUrl) {
  const auto total = static_cast<int>(sites.size());
  // Rounds up, so 31 sites at 15 per page give (31 + 14) / 15 = 3 pages. No sites still give one
  // page. perPage must not be 0.
  const int lastPage = std::max(1, (total + perPage - 1) / perPage);
  const auto pageUrl = [&](int number) {
    return text(listUrl + "?page=" + QString::number(number));
  };
  const auto linkTo = [&](int number) {
    // Null for pages outside the list, so the first page has no previous link and the last no next
    // one.
    return number >= 1 && number <= lastPage ? json(pageUrl(number)) : json(nullptr);
  };

  json data = json::array();
  const int first = (page - 1) * perPage;
  // Page 3 of 31 sites at 15 per page starts at index 30 and holds one record, with "from" and
  // "to" both 31. A page past the end, or page 0 with its start at -15, stays empty and has null
  // for both.
  for (int i = first; i >= 0 && i < total && i < first + perPage; ++i)
    data.push_back(blockData(*sites[static_cast<size_t>(i)]));
  const bool empty = data.empty();

  json links = json::array();
  links.push_back({{"url", linkTo(page - 1)}, {"label", "&laquo; Previous"}, {"active", false}});
  for (int number = 1; number <= lastPage; ++number)
    links.push_back({{"url", pageUrl(number)},
                     {"label", std::to_string(number)},
                     {"active", number == page}});
  links.push_back({{"url", linkTo(page + 1)}, {"label", "Next &raquo;"}, {"active", false}});

  return {{"current_page", page},
          {"data", data},
          {"first_page_url", pageUrl(1)},
          {"from", empty ? json(nullptr) : json(first + 1)},
          {"last_page", lastPage},
          {"last_page_url", pageUrl(lastPage)},
          {"links", links},
          {"next_page_url", linkTo(page + 1)},
          {"path", text(listUrl)},
          {"per_page", perPage},
          {"prev_page_url", linkTo(page - 1)},
          {"to", empty ? json(nullptr) : json(first + static_cast<int>(data.size()))},
          {"total", total}};
}

}  // namespace devserver::records
