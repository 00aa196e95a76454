#include "ServiceApi.h"

#include "FormCodec.h"
#include "ReplyRecords.h"

#include <QRegularExpression>

#include <algorithm>

namespace devserver {

namespace {

using nlohmann::json;
using Reply = DevServer::Reply;

constexpr qint64 kForeverHours = 175200;
constexpr int kRefusedCode = 422;

// Who sent a request, from its "Authorization" header field.
struct Caller {
  enum class Kind { None, DefaultToken, Session, Unknown } kind = Kind::None;
  QByteArray token;
  AccountRecord* account = nullptr;
};

struct Call {
  ServiceState& state;
  const DevServer::Config& config;
  const QString& apiBase;
  const DevServer::Request& request;
  Caller caller;

  QString field(const QString& name) const { return request.field(name).value_or(QString()); }
  AccountRecord& account() const { return *caller.account; }
};

Reply answer(bool status, int code, const QString& msg, std::optional<json> data = {}) {
  return Reply::json(200, records::envelope(status, code, msg, std::move(data)));
}
Reply accepted(const QString& msg, json data) { return answer(true, 200, msg, std::move(data)); }
Reply refused(const QString& msg, std::optional<json> data = {}) {
  return answer(false, kRefusedCode, msg, std::move(data));
}

Caller identify(ServiceState& state, const DevServer::Config& config,
                const DevServer::Request& request) {
  Caller caller;
  const QByteArray authorization = request.header("Authorization");
  if (!authorization.toLower().startsWith("bearer ")) return caller;
  caller.token = authorization.mid(7).trimmed();
  if (caller.token.isEmpty()) return caller;
  if (!config.defaultToken.isEmpty() && caller.token == config.defaultToken) {
    caller.kind = Caller::Kind::DefaultToken;
  } else if ((caller.account = state.sessionAccount(caller.token))) {
    caller.kind = Caller::Kind::Session;
  } else {
    caller.kind = Caller::Kind::Unknown;
  }
  return caller;
}

bool isValidEmail(const QString& email) {
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  return pattern.match(email).hasMatch();
}

bool isSixDigits(const QString& pin) {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
  return pattern.match(pin).hasMatch();
}

// The domain as stored: trimmed and in lower case; empty when it is not a host name.
QString storedDomain(const QString& typed) {
  static const QRegularExpression pattern(
      QStringLiteral("^(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]{2,63}$"));
  const QString domain = typed.trimmed().toLower();
  return pattern.match(domain).hasMatch() ? domain : QString();
}

void bindDevice(Call& call, const AccountRecord& account) {
  const QString device = call.field("platform_unique_id");
  if (!device.isEmpty()) call.state.devices.insert(device, account.id);
}

// --- Account calls ---

Reply signup(Call& call) {
  const QString email = call.field("email").trimmed();
  const QString password = call.field("password");
  if (!isValidEmail(email)) return refused("The email must be a valid email address.");
  if (password.size() < 6) return refused("The password must be at least 6 characters.");
  if (call.state.emailAccount(email)) return refused("The email has already been taken.");
  AccountRecord& account = call.state.createAccount(email, std::nullopt, call.field("device_name"));
  account.password = SaltedHash::of(password);
  const QByteArray token = call.state.openSession(account.id);
  return accepted("User registered successfully.", records::auth(account, token));
}

Reply login(Call& call) {
  const QString kind = call.request.field("social_media").value_or("0");
  AccountRecord* account = nullptr;
  if (kind == "0") {
    account = call.state.emailAccount(call.field("email").trimmed());
    if (!account || !account->password || !account->password->matches(call.field("password")))
      return refused("Invalid email or password.");
  } else if (kind == "1" || kind == "2") {
    // The provider's access token is not verified here; the profile id names the account.
    const QString profileId = call.field("profile_id");
    if (profileId.isEmpty() || call.field("token").isEmpty())
      return refused("Invalid social sign-in.");
    account = call.state.socialAccount(kind.toInt(), profileId);
    if (!account) {
      account = &call.state.createAccount(call.field("email").trimmed(), std::nullopt,
                                          call.field("device_name"));
      account->socialMedia = kind.toInt();
      account->profileId = profileId;
    }
  } else {
    return refused("Invalid sign-in method.");
  }
  bindDevice(call, *account);
  const QByteArray token = call.state.openSession(account->id);
  return accepted("Login successfully.", records::auth(*account, token));
}

Reply forgotPassword(Call& call) {
  // The same answer whether or not the address has an account.
  if (!isValidEmail(call.field("email").trimmed()))
    return refused("The email must be a valid email address.");
  return answer(true, 200, "We have emailed your password reset link.");
}

Reply updateProfile(Call& call) {
  AccountRecord& account = call.account();
  const QString password = call.field("password");
  if (!password.isEmpty() && password.size() < 6)
    return refused("The password must be at least 6 characters.");
  const QString name = call.field("name");
  account.name = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
  account.deviceName = call.field("device_name");
  if (!password.isEmpty() && account.password) account.password = SaltedHash::of(password);
  account.updatedAt = timestamp();
  return accepted("Profile updated successfully.", records::user(account));
}

Reply logout(Call& call) {
  call.state.closeSession(call.caller.token);
  return accepted("Logout successfully.", json::array());
}

Reply syncUrl(Call& call) {
  const QString device = call.field("platform_unique_id");
  AccountRecord* account = call.caller.account;
  if (account)
    bindDevice(call, *account);
  else if (!device.isEmpty() && call.state.devices.contains(device))
    account = call.state.account(call.state.devices.value(device));
  json data = {{"platform_unique_id", device.toStdString()},
               {"pin_protection", account ? records::pinProtection(*account) : json(nullptr)}};
  return accepted("Synced successfully.", std::move(data));
}

// --- PIN calls ---

// Counts a wrong PIN; locks the PIN when too many came in a row.
Reply wrongPin(Call& call, PinRecord& pin) {
  if (++pin.failures < call.config.pinFailuresBeforeLock) return refused(kWrongPinMessage);
  pin.failures = 0;
  pin.lockedUntil = QDateTime::currentDateTimeUtc().addSecs(call.config.pinLockSeconds);
  return refused(kPinBlockedMessage);
}

Reply setupPin(Call& call) {
  AccountRecord& account = call.account();
  if (account.pin) return refused("Pin is already set.");
  const QString pin = call.field("pin");
  bool ok = false;
  const qint64 hours = call.field("time").toLongLong(&ok);
  if (!isSixDigits(pin)) return refused("The pin must be 6 digits.");
  if (!ok || hours <= 0 || hours > kForeverHours) return refused("The time field is invalid.");
  call.state.setPin(account, pin, hours);
  return accepted("Pin set successfully.", records::setupPin(account));
}

Reply checkPin(Call& call) {
  AccountRecord& account = call.account();
  if (!account.pin) return refused("Pin is not set.");
  PinRecord& pin = *account.pin;
  if (pin.isLocked(QDateTime::currentDateTimeUtc())) return refused(kPinBlockedMessage);
  if (!pin.secret.matches(call.field("pin"))) return wrongPin(call, pin);
  pin.failures = 0;
  return accepted("Pin verified successfully.", records::checkPin(account));
}

Reply retrievePin(Call& call) {
  AccountRecord& account = call.account();
  if (!account.pin) return refused("Pin is not set.");
  if (account.pin->hours >= kForeverHours)
    return refused("Your pin can only be retrieved through the live chat.");
  return accepted(QString("Your pin will be sent to your email after %1 hours.")
                      .arg(account.pin->hours),
                  records::retrievePin(account));
}

Reply updatePin(Call& call) {
  AccountRecord& account = call.account();
  if (!account.pin) return refused("Pin is not set.");
  PinRecord& pin = *account.pin;
  if (pin.isLocked(QDateTime::currentDateTimeUtc())) return refused(kPinBlockedMessage);
  if (!pin.secret.matches(call.field("old_pin"))) return wrongPin(call, pin);
  const QString newPin = call.field("pin");
  if (!isSixDigits(newPin)) return refused("The pin must be 6 digits.");
  pin.secret = SaltedHash::of(newPin);
  pin.failures = 0;
  pin.updatedAt = timestamp();
  return accepted("Pin updated successfully.", records::updatePin(account));
}

Reply removePin(Call& call) {
  AccountRecord& account = call.account();
  if (!account.pin) return refused("Pin is not set.", json::array());
  account.pin.reset();
  return accepted("Pin removed successfully.", json::array());
}

// --- Website block list ---

Reply blockList(Call& call) {
  int page = 1;
  for (const auto& [name, value] : decodeForm(call.request.query))
    if (name == "page") page = std::max(1, value.toInt());
  const int perPage = std::max(1, call.config.perPage);
  return accepted("Blocked websites.",
                  records::blockPage(call.state.sitesOf(call.account().id), page, perPage,
                                     call.apiBase + "getblockwebsitebyuser"));
}

Reply blockWebsite(Call& call) {
  const QString typed = call.field("domain");
  if (typed.trimmed().isEmpty()) return refused("The domain field is required.");
  const QString domain = storedDomain(typed);
  if (domain.isEmpty()) return refused("Please enter a valid domain.");
  const auto id = call.state.blockSite(call.account().id, domain);
  if (!id) return refused("This website is already blocked.");
  const auto& sites = call.state.sites;
  const auto site = std::find_if(sites.begin(), sites.end(), [&](auto& s) { return s.id == *id; });
  return accepted("Website blocked successfully.", records::blockData(*site));
}

Reply unblockWebsite(Call& call) {
  bool ok = false;
  const qint64 id = call.field("domain_id").toLongLong(&ok);
  auto& sites = call.state.sites;
  const auto site = std::find_if(sites.begin(), sites.end(), [&](auto& s) {
    return ok && s.id == id && s.userId == call.account().id;
  });
  if (site == sites.end()) return refused("Website not found.", 0);
  sites.erase(site);
  return accepted("Website unblocked successfully.", 1);
}

// --- Routing ---

// Public calls need no token; device calls take the default token or a session; account
// calls need a live session.
enum class Access { Public, Device, Account };

struct Endpoint {
  const char* path;
  Access access;
  Reply (*handler)(Call&);
};

constexpr Endpoint kEndpoints[] = {
    {"signup", Access::Public, signup},
    {"login", Access::Public, login},
    {"forgot-password", Access::Public, forgotPassword},
    {"update-profile", Access::Account, updateProfile},
    {"setupPin", Access::Account, setupPin},
    {"checkPin", Access::Account, checkPin},
    {"retrievePin", Access::Account, retrievePin},
    {"updatePin", Access::Account, updatePin},
    {"removepin", Access::Account, removePin},
    {"getblockwebsitebyuser", Access::Account, blockList},
    {"blockwesitebyuser", Access::Account, blockWebsite},
    {"unblockwesitebyuser", Access::Account, unblockWebsite},
    {"sync-url", Access::Device, syncUrl},
    {"logout", Access::Account, logout},
};

}  // namespace

DevServer::Reply handleServiceRequest(ServiceState& state, const DevServer::Config& config,
                                      const QString& apiBase, const DevServer::Request& request) {
  const QByteArray name = request.path.mid(QByteArray("/api/v3/").size());
  const auto endpoint = std::find_if(std::begin(kEndpoints), std::end(kEndpoints),
                                     [&](const Endpoint& e) { return name == e.path; });
  if (endpoint == std::end(kEndpoints))
    return Reply::json(404, records::envelope(false, 404, "Not found."));
  if (request.method != "POST")
    return Reply::json(405, records::envelope(false, 405, "Method not allowed."));

  Call call{state, config, apiBase, request, identify(state, config, request)};
  const bool session = call.caller.kind == Caller::Kind::Session;
  const bool device = session || call.caller.kind == Caller::Kind::DefaultToken;
  if ((endpoint->access == Access::Account && !session) ||
      (endpoint->access == Access::Device && !device))
    return Reply::json(401, records::envelope(false, 401, "Unauthenticated."));
  return endpoint->handler(call);
}

}  // namespace devserver
