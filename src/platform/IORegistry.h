#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform::IORegistry {

// A property of the platform expert device:
// - "model" (a data value, QByteArray): the machine's model identifier; on Linux from the
//   device tree or the firmware's product name.
// - "IOPlatformUUID" (text): the machine's hardware UUID in upper case. On Linux the firmware's
//   product UUID where it is readable; else a UUID derived for this application from the
//   machine id (the machine id itself must not leave the machine).
// Nothing when the machine has no such property.
std::optional<QVariant> platformExpertProperty(const QString& name);

// Tests replace the machine's properties by these (a QByteArray for a data value).
void setPropertiesForTesting(std::optional<QMap<QString, QVariant>> properties);

}  // namespace platform::IORegistry
