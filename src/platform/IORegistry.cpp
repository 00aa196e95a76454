/*
 * Answers lookups of machine properties by name from small system files. A replacement map, once
 * set, is consulted first and alone. Otherwise the model comes from the first candidate file with
 * content, and the UUID from the firmware or, failing that, from a hash keyed with the machine id.
 * An empty optional means "not found" at each step and lets the next source be tried.
 */
#include "platform/IORegistry.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QUuid>

namespace platform::IORegistry {

namespace {
std::optional<QMap<QString, QVariant>>& testProperties() {
  static std::optional<QMap<QString, QVariant>> properties;
  return properties;
}

std::optional<QByteArray> readFile(const char* path) {
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  // An empty file counts as a missing one, so callers move on to their next source.
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

// A UUID that firmware fills in when it has none to give.
bool isPlaceholder(const QUuid& uuid) {
  return uuid.isNull() || uuid == QUuid(QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff"));
}

QString upperCaseText(const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); }

std::optional<QString> firmwareUUID() {
  const auto bytes = readFile("/sys/class/dmi/id/product_uuid");
  if (!bytes) return std::nullopt;
  const QUuid uuid(QString::fromLatin1(bytes->trimmed()));
  if (isPlaceholder(uuid)) return std::nullopt;
  return upperCaseText(uuid);
}

// The application-specific form of the machine id: HMAC-SHA256 keyed with the machine id over
// this application's own label, cut to a version 4 UUID (as systemd derives one).
std::optional<QString> machineDerivedUUID() {
  // Changing this label changes the derived UUID of every machine that relies on it.
  static constexpr char applicationLabel[] = "cd787c4b8a3b4320be736069cb5c9561";
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    const auto text = readFile(path);
    if (!text) continue;
    const QByteArray machineID = QByteArray::fromHex(text->trimmed());
    // A usable id is 32 hex digits, hence 16 bytes; one of another length or all zeros passes the
    // turn to the next path.
    if (machineID.size() != 16 || machineID.count('\0') == 16) continue;
    QByteArray digest = QMessageAuthenticationCode::hash(QByteArray::fromHex(applicationLabel),
                                                         machineID, QCryptographicHash::Sha256);
    digest.truncate(16);
    // Sets the version and variant bits, keeping the rest of each byte: 0xC7 becomes 0x47 here and
    // 0x87 in byte 8.
    digest[6] = static_cast<char>((digest[6] & 0x0F) | 0x40);
    digest[8] = static_cast<char>((digest[8] & 0x3F) | 0x80);
    return upperCaseText(QUuid::fromRfc4122(digest));
  }
  return std::nullopt;
}
}  // namespace

std::optional<QVariant> platformExpertProperty(const QString& name) {
  if (testProperties()) {
    const auto& properties = *testProperties();
    // A name the map lacks is reported as absent, without falling back to the real machine.
    if (!properties.contains(name)) return std::nullopt;
    return properties.value(name);
  }
  if (name == u"model") {
    for (const char* path : {"/proc/device-tree/model", "/sys/class/dmi/id/product_name"}) {
      if (auto bytes = readFile(path)) return *bytes;
    }
  }
  if (name == u"IOPlatformUUID") {
    // The machine's identity does not change while it runs: read once.
    static const std::optional<QString> uuid = [] {
      if (auto firmware = firmwareUUID()) return firmware;
      return machineDerivedUUID();
    }();
    if (uuid) return *uuid;
  }
  return std::nullopt;
}

void setPropertiesForTesting(std::optional<QMap<QString, QVariant>> properties) {
  testProperties() = std::move(properties);
}

}  // namespace platform::IORegistry
