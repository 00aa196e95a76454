#include "platform/IORegistry.h"

#include <QFile>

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
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}
}  // namespace

std::optional<QVariant> platformExpertProperty(const QString& name) {
  if (testProperties()) {
    const auto& properties = *testProperties();
    if (!properties.contains(name)) return std::nullopt;
    return properties.value(name);
  }
  if (name == u"model") {
    for (const char* path : {"/proc/device-tree/model", "/sys/class/dmi/id/product_name"}) {
      if (auto bytes = readFile(path)) return *bytes;
    }
  }
  return std::nullopt;
}

void setPropertiesForTesting(std::optional<QMap<QString, QVariant>> properties) {
  testProperties() = std::move(properties);
}

}  // namespace platform::IORegistry
