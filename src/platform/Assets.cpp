#include "platform/Assets.h"

#include "platform/Bundle.h"
#include "platform/PropertyList.h"

#include <QFile>

namespace platform {

QColor namedColor(const QString& name) {
  QFile file(Bundle::main().pathForResource(QStringLiteral("Colors"), QStringLiteral("plist")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const auto colors = PropertyList::read(file.readAll());
  if (!colors) return {};
  const QVariant value = colors->toMap().value(name);
  if (value.typeId() != QMetaType::QString) return {};
  return QColor::fromString(value.toString());
}

QIcon namedImage(const QString& name) {
  for (const char* type : {"svg", "png"}) {
    const QString path =
        Bundle::main().pathForResource(name, QString::fromLatin1(type), QStringLiteral("images"));
    if (!path.isEmpty()) return QIcon(path);
  }
  return {};
}

QIcon systemSymbolImage(const QString& name, const QString&) { return namedImage(name); }

}  // namespace platform
