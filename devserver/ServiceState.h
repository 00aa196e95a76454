#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace devserver {

// A secret kept as SHA-256 of a random per-record salt followed by the secret.
struct SaltedHash {
  QByteArray salt;
  QByteArray hash;

  static SaltedHash of(const QString& secret);
  bool matches(const QString& secret) const;
};

struct PinRecord {
  qint64 id = 0;
  SaltedHash secret;
  qint64 hours = 12;            // waiting time before a forgotten PIN is sent by e-mail
  int failures = 0;             // wrong PINs in a row
  QDateTime lockedUntil;        // invalid: not locked
  QString createdAt;
  QString updatedAt;

  bool isLocked(const QDateTime& now) const { return lockedUntil.isValid() && now < lockedUntil; }
};

struct AccountRecord {
  qint64 id = 0;
  QString email;
  std::optional<QString> name;
  QString deviceName;
  int socialMedia = 0;          // 0 e-mail and password, 1 Facebook, 2 Google
  QString profileId = "0";      // the social profile's identifier
  std::optional<SaltedHash> password;   // none for social accounts
  QString createdAt;
  QString updatedAt;
  QString emailVerifiedAt;
  std::optional<PinRecord> pin;
};

struct BlockedSite {
  qint64 id = 0;
  qint64 userId = 0;
  QString domain;
  QString createdAt;
  QString updatedAt;
};

// The service's accounts, sessions, devices and block lists.
struct ServiceState {
  std::deque<AccountRecord> accounts;   // a deque keeps references to records valid
  QHash<QByteArray, qint64> sessions;   // session token -> account id
  QHash<QString, qint64> devices;       // platform_unique_id -> account last signed in there
  std::vector<BlockedSite> sites;
  qint64 nextAccountId = 1;
  qint64 nextPinId = 1;
  qint64 nextSiteId = 1;

  AccountRecord* account(qint64 id);
  AccountRecord* emailAccount(const QString& email);   // e-mail-and-password accounts only
  AccountRecord* socialAccount(int socialMedia, const QString& profileId);
  AccountRecord* sessionAccount(const QByteArray& token);

  AccountRecord& createAccount(const QString& email, const std::optional<QString>& name,
                               const QString& deviceName);
  QByteArray openSession(qint64 accountId, const QByteArray& token = {});
  void closeSession(const QByteArray& token);
  void setPin(AccountRecord& account, const QString& pin, qint64 hours);
  std::optional<qint64> blockSite(qint64 accountId, const QString& domain);  // none: already
  std::vector<const BlockedSite*> sitesOf(qint64 accountId) const;

  // Seeding: the e-mail-and-password account of the address, created or given this password.
  AccountRecord& seedAccount(const QString& email, const QString& password,
                             const QString& name = {}, const QString& deviceName = {});
};

QString timestamp();                    // the service's time stamps, ISO 8601 in UTC
QByteArray randomToken();
bool sameBytes(const QByteArray& a, const QByteArray& b);   // without stopping at a difference

}  // namespace devserver
