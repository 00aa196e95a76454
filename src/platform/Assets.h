#pragma once

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>

namespace platform {

// Named colours of the asset catalogue ("Colors.plist" in the resources: name -> "#rrggbb").
// An invalid colour when the catalogue has no such name.
QColor namedColor(const QString& name);

// A named image of the resources (images/<name>.svg or .png); a null icon when missing.
QIcon namedImage(const QString& name);

// A system symbol image, such as "hand.raised.fill"; the resources provide our drawings.
QIcon systemSymbolImage(const QString& name, const QString& accessibilityDescription = {});

// Starts drawing the named SVG image at `pixels` on a thread of its own, so that the first
// pixmap of that size (a launch screen's logo, say) finds it drawn. Only once the application
// object exists: it sets up the drawing code the thread uses.
void prepareNamedImage(const QString& name, const QSize& pixels);

}  // namespace platform
