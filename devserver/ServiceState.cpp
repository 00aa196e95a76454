#include "ServiceState.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace devserver {

namespace {

QByteArray randomBytes(int count) {
  QByteArray bytes(count, Qt::Uninitialized);
  auto* generator = QRandomGenerator::system();
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(generator->bounded(256));
  return bytes;
}

QByteArray digest(const QByteArray& salt, const QString& secret) {
  return QCryptographicHash::hash(salt + secret.toUtf8(), QCryptographicHash::Sha256);
}

}  // namespace

bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (qsizetype i = 0; i < a.size(); ++i)
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

SaltedHash SaltedHash::of(const QString& secret) {
  SaltedHash result;
  result.salt = randomBytes(16);
  result.hash = digest(result.salt, secret);
  return result;
}

bool SaltedHash::matches(const QString& secret) const {
  return sameBytes(hash, digest(salt, secret));
}

QString timestamp() {
  return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

QByteArray randomToken() { return randomBytes(32).toHex(); }

AccountRecord* ServiceState::account(qint64 id) {
  auto it = std::find_if(accounts.begin(), accounts.end(), [&](auto& a) { return a.id == id; });
  return it == accounts.end() ? nullptr : &*it;
}

AccountRecord* ServiceState::emailAccount(const QString& email) {
  auto it = std::find_if(accounts.begin(), accounts.end(), [&](auto& a) {
    return a.socialMedia == 0 && a.email.compare(email, Qt::CaseInsensitive) == 0;
  });
  return it == accounts.end() ? nullptr : &*it;
}

AccountRecord* ServiceState::socialAccount(int socialMedia, const QString& profileId) {
  auto it = std::find_if(accounts.begin(), accounts.end(), [&](auto& a) {
    return a.socialMedia == socialMedia && a.profileId == profileId;
  });
  return it == accounts.end() ? nullptr : &*it;
}

AccountRecord* ServiceState::sessionAccount(const QByteArray& token) {
  auto it = sessions.constFind(token);
  return it == sessions.constEnd() ? nullptr : account(it.value());
}

AccountRecord& ServiceState::createAccount(const QString& email,
                                           const std::optional<QString>& name,
                                           const QString& deviceName) {
  AccountRecord record;
  record.id = nextAccountId++;
  record.email = email;
  record.name = name;
  record.deviceName = deviceName;
  record.createdAt = record.updatedAt = record.emailVerifiedAt = timestamp();
  accounts.push_back(std::move(record));
  return accounts.back();
}

QByteArray ServiceState::openSession(qint64 accountId, const QByteArray& token) {
  const QByteArray session = token.isEmpty() ? randomToken() : token;
  sessions.insert(session, accountId);
  return session;
}

void ServiceState::closeSession(const QByteArray& token) { sessions.remove(token); }

void ServiceState::setPin(AccountRecord& owner, const QString& pin, qint64 hours) {
  PinRecord record;
  record.id = nextPinId++;
  record.secret = SaltedHash::of(pin);
  record.hours = hours;
  record.createdAt = record.updatedAt = timestamp();
  owner.pin = std::move(record);
}

std::optional<qint64> ServiceState::blockSite(qint64 accountId, const QString& domain) {
  for (const auto& site : sites)
    if (site.userId == accountId && site.domain == domain) return std::nullopt;
  BlockedSite site;
  site.id = nextSiteId++;
  site.userId = accountId;
  site.domain = domain;
  site.createdAt = site.updatedAt = timestamp();
  sites.push_back(site);
  return site.id;
}

std::vector<const BlockedSite*> ServiceState::sitesOf(qint64 accountId) const {
  std::vector<const BlockedSite*> result;
  for (const auto& site : sites)
    if (site.userId == accountId) result.push_back(&site);
  return result;
}

AccountRecord& ServiceState::seedAccount(const QString& email, const QString& password,
                                         const QString& name, const QString& deviceName) {
  AccountRecord* found = emailAccount(email);
  AccountRecord& record = found ? *found
                                : createAccount(email, std::nullopt, deviceName);
  record.password = SaltedHash::of(password);
  if (!name.isEmpty()) record.name = name;
  if (!deviceName.isEmpty()) record.deviceName = deviceName;
  return record;
}

}  // namespace devserver
