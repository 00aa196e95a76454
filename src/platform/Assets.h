#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace platform {

// Named colours of the asset catalogue ("Colors.plist" in the resources: name -> "#rrggbb").
// An invalid colour when the catalogue has no such name.
QColor namedColor(const QString& name);

// A named image of the resources (images/<name>.svg or .png); a null icon when missing.
QIcon namedImage(const QString& name);

// A system symbol image, such as "hand.raised.fill"; the resources provide our drawings.
QIcon systemSymbolImage(const QString& name, const QString& accessibilityDescription = {});

}  // namespace platform
