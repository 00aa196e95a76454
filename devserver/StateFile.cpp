#include "StateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>
#include <algorithm>
#include <stdexcept>

namespace devserver {

namespace {

using nlohmann::json;

// decodeState refuses a document with any other number, so a change to the members that old files
// cannot satisfy needs a new value here.
constexpr int kFormat = 1;

// The two overloads go opposite ways. The JSON one throws when the value is not a string, null
// included, which is why nullable members are tested with is_null() before they get here.
std::string text(const QString& value) { return value.toStdString(); }
QString text(const json& value) { return QString::fromStdString(value.get<std::string>()); }

// Salt and hash are raw bytes, while JSON strings must be valid UTF-8 (dump() throws otherwise),
// hence the Base64.
json encodeHash(const SaltedHash& secret) {
  return {{"salt", secret.salt.toBase64().toStdString()},
          {"hash", secret.hash.toBase64().toStdString()}};
}

SaltedHash decodeHash(const json& value) {
  return {QByteArray::fromBase64(QByteArray::fromStdString(value.at("salt").get<std::string>())),
          QByteArray::fromBase64(QByteArray::fromStdString(value.at("hash").get<std::string>()))};
}

// A null `lockedUntil` prints as an empty string, which decodePin takes as no lock. Milliseconds
// are kept so that the time survives a round trip.
json encodePin(const PinRecord& pin) {
  return {{"id", pin.id},
          {"secret", encodeHash(pin.secret)},
          {"hours", pin.hours},
          {"failures", pin.failures},
          {"locked_until", text(pin.lockedUntil.toString(Qt::ISODateWithMs))},
          {"created_at", text(pin.createdAt)},
          {"updated_at", text(pin.updatedAt)}};
}

PinRecord decodePin(const json& value) {
  PinRecord pin;
  pin.id = value.at("id").get<qint64>();
  pin.secret = decodeHash(value.at("secret"));
  pin.hours = value.at("hours").get<qint64>();
  pin.failures = value.at("failures").get<int>();
  // The member must be present even when there is no lock; only its text may be empty. An empty
  // text skips the parsing and leaves the default null date.
  const QString lockedUntil = text(value.at("locked_until"));
  if (!lockedUntil.isEmpty())
    pin.lockedUntil = QDateTime::fromString(lockedUntil, Qt::ISODateWithMs);
  pin.createdAt = text(value.at("created_at"));
  pin.updatedAt = text(value.at("updated_at"));
  return pin;
}

// An absent name, password or PIN is written as null rather than left out. This keeps a missing
// name apart from an empty one, and lets decodeAccount insist that each member exists.
json encodeAccount(const AccountRecord& account) {
  json value = {{"id", account.id},
                {"email", text(account.email)},
                {"name", account.name ? json(text(*account.name)) : json()},
                {"device_name", text(account.deviceName)},
                {"social_media", account.socialMedia},
                {"profile_id", text(account.profileId)},
                {"password", account.password ? encodeHash(*account.password) : json()},
                {"created_at", text(account.createdAt)},
                {"updated_at", text(account.updatedAt)},
                {"email_verified_at", text(account.emailVerifiedAt)},
                {"pin", account.pin ? encodePin(*account.pin) : json()}};
  return value;
}

AccountRecord decodeAccount(const json& value) {
  AccountRecord account;
  account.id = value.at("id").get<qint64>();
  account.email = text(value.at("email"));
  // at() throws when the member is missing, so null is the one accepted way to say that there is
  // no name; the same holds for the password and the PIN below.
  if (!value.at("name").is_null()) account.name = text(value.at("name"));
  account.deviceName = text(value.at("device_name"));
  account.socialMedia = value.at("social_media").get<int>();
  account.profileId = text(value.at("profile_id"));
  if (!value.at("password").is_null()) account.password = decodeHash(value.at("password"));
  account.createdAt = text(value.at("created_at"));
  account.updatedAt = text(value.at("updated_at"));
  account.emailVerifiedAt = text(value.at("email_verified_at"));
  if (!value.at("pin").is_null()) account.pin = decodePin(value.at("pin"));
  return account;
}

}  // namespace

// Equal content has to give equal bytes, because StateFile::save compares them. The JSON object
// type sorts its keys, so the sessions and devices come out in the same order however their
// containers iterate.
QByteArray encodeState(const ServiceState& state) {
  json accounts = json::array();
  for (const auto& account : state.accounts) accounts.push_back(encodeAccount(account));
  json sessions = json::object();
  for (auto it = state.sessions.begin(); it != state.sessions.end(); ++it)
    sessions[it.key().toStdString()] = it.value();
  json devices = json::object();
  for (auto it = state.devices.begin(); it != state.devices.end(); ++it)
    devices[text(it.key())] = it.value();
  json sites = json::array();
  for (const auto& site : state.sites)
    sites.push_back({{"id", site.id},
                     {"user_id", site.userId},
                     {"domain", text(site.domain)},
                     {"created_at", text(site.createdAt)},
                     {"updated_at", text(site.updatedAt)}});
  const json document = {{"format", kFormat},
                         {"accounts", accounts},
                         {"sessions", sessions},
                         {"devices", devices},
                         {"blocked_websites", sites},
                         {"next_account_id", state.nextAccountId},
                         {"next_pin_id", state.nextPinId},
                         {"next_site_id", state.nextSiteId}};
  return QByteArray::fromStdString(document.dump(2)) + '\n';
}

std::optional<ServiceState> decodeState(const QByteArray& bytes, QString* error) {
  // With exceptions turned off, a syntax error or empty input gives a discarded value. That is not
  // an object either, so the next test catches it along with valid JSON of another kind, such as a
  // list.
  const json document = json::parse(bytes.toStdString(), nullptr, false);
  if (!document.is_object()) {
    *error = QStringLiteral("it is not a JSON object");
    return std::nullopt;
  }
  try {
    // Tested before the other members, so that a document of another format is reported as such
    // and not as one with missing members.
    if (document.at("format").get<int>() != kFormat) {
      *error = QStringLiteral("it is in an unknown format");
      return std::nullopt;
    }
    // Iterating over the wrong kind of value would not throw by itself: null would pass as an
    // empty list, and a list such as [7] under "sessions" would give the token "0" for account 7.
    // These checks turn both into errors.
    for (const char* key : {"accounts", "blocked_websites"})
      if (!document.at(key).is_array())
        throw std::invalid_argument(std::string(key) + " is not a list");
    for (const char* key : {"sessions", "devices"})
      if (!document.at(key).is_object())
        throw std::invalid_argument(std::string(key) + " is not an object");
    // Filled locally and returned only when complete, so an exception halfway leaves the caller
    // with no partial state.
    ServiceState state;
    for (const json& account : document.at("accounts"))
      state.accounts.push_back(decodeAccount(account));
    for (const auto& [token, id] : document.at("sessions").items())
      state.sessions.insert(QByteArray::fromStdString(token), id.get<qint64>());
    for (const auto& [device, id] : document.at("devices").items())
      state.devices.insert(QString::fromStdString(device), id.get<qint64>());
    for (const json& value : document.at("blocked_websites")) {
      BlockedSite site;
      site.id = value.at("id").get<qint64>();
      site.userId = value.at("user_id").get<qint64>();
      site.domain = text(value.at("domain"));
      site.createdAt = text(value.at("created_at"));
      site.updatedAt = text(value.at("updated_at"));
      state.sites.push_back(std::move(site));
    }
    // The counters are taken from the document, not worked out from the records: with sites 1 and
    // 2 and a "next_site_id" of 6, the state goes on from 6.
    state.nextAccountId = document.at("next_account_id").get<qint64>();
    state.nextPinId = document.at("next_pin_id").get<qint64>();
    state.nextSiteId = document.at("next_site_id").get<qint64>();
    return state;
  } catch (const std::exception& failure) {
    *error = QStringLiteral("a member is missing or of the wrong type (%1)").arg(failure.what());
    return std::nullopt;
  }
}

bool StateFile::load(ServiceState& state, QString* error) {
  QFile file(path_);
  if (!file.exists()) return true;
  const auto refuse = [&](const QString& why) {
    *error = QStringLiteral(
                 "the state file %1 cannot be used: %2. It was left as it is; "
                 "move it away, or start with --fresh (which keeps it under a new name).")
                 .arg(QDir::toNativeSeparators(path_), why);
    return false;
  };
  if (!file.open(QIODevice::ReadOnly)) return refuse(file.errorString());
  const QByteArray bytes = file.readAll();
  QString why;
  auto decoded = decodeState(bytes, &why);
  if (!decoded) return refuse(why);
  state = std::move(*decoded);
  written_ = bytes;
  return true;
}

bool StateFile::save(const ServiceState& state, QString* error) {
  const QByteArray bytes = encodeState(state);
  if (bytes == written_) return true;
  // The result is not tested here: without the folder, the open below fails and gives the error.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  // The data goes to a temporary file that replaces the real one at commit(). Returning earlier
  // discards it and keeps the old file. The permissions are narrowed before the first byte is
  // written, so the tokens are not exposed in between.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly) ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
      file.write(bytes) != bytes.size() || !file.commit()) {
    *error = QStringLiteral("cannot write the state file %1: %2")
                 .arg(QDir::toNativeSeparators(path_), file.errorString());
    return false;
  }
  // Set only after a successful commit, so a failed save is tried again on the next call even if
  // the state has not changed.
  written_ = bytes;
  return true;
}

bool StateFile::keepAside(QString* kept, QString* error) const {
  kept->clear();
  if (!QFileInfo::exists(path_)) return true;
  const QFileInfo info(path_);
  const QString prefix = info.fileName() + QStringLiteral(".old.");
  qint64 last = 0;
  for (const QString& name : info.dir().entryList({prefix + '*'}, QDir::Files | QDir::System)) {
    bool isNumber = false;
    const qint64 number = name.mid(prefix.size()).toLongLong(&isNumber);
    if (isNumber) last = std::max(last, number);
  }
  // A rename never replaces a file that exists; one made meanwhile takes the next number.
  for (qint64 number = last + 1; number <= last + 100; ++number) {
    const QString name = path_ + QStringLiteral(".old.") + QString::number(number);
    if (QFile::rename(path_, name)) {
      *kept = name;
      return true;
    }
    if (!QFileInfo::exists(name)) break;
  }
  *error =
      QStringLiteral("cannot move the state file %1 aside").arg(QDir::toNativeSeparators(path_));
  return false;
}

}  // namespace devserver
