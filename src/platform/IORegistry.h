#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

namespace platform::IORegistry {

// A property of the platform expert device: "model" (the machine's model identifier) or
// "IOPlatformUUID". On Linux "model" comes from the device tree or the firmware's product
// name. A data value is a QByteArray; nothing when the machine has no such property.
std::optional<QVariant> platformExpertProperty(const QString& name);

// Tests replace the machine's properties by these (a QByteArray for a data value).
void setPropertiesForTesting(std::optional<QMap<QString, QVariant>> properties);

}  // namespace platform::IORegistry
