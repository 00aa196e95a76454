#include "platform/LabelAccentRoom.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The room a label was given, kept so that a change of font replaces it.
const char* const roomProperty = "capitalAccentRoom";

// How far, in pixels, the accents and cedillas of the capitals of `font`, drawn on `device`,
// reach past the font's ascent or its descent (0 when they stay within).
int capitalAccentOverflow(const QFont& font, const QPaintDevice* device) {
  const QFontMetrics metrics(font, device);
  const QRect capitals = metrics.boundingRect(QStringLiteral("ÀÂÄÇÉÈÊËÎÏÔÖÙÛÜ"));
  const int above = -capitals.top() - metrics.ascent();
  const int below = capitals.bottom() + 1 - metrics.descent();
  return std::max({0, above, below});
}

// Gives each label, as it is first shown and at each change of its font, as much room at its
// top and at its bottom as its font's capitals reach past the line; the text keeps its place
// for every alignment.
class CapitalAccentRoom : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Polish || type == QEvent::FontChange) {
      auto* label = qobject_cast<QLabel*>(object);
      // A label that shows a picture has no line; measuring its font would load the system's
      // fonts, which a screen of pictures alone (the launch screen) never needs.
      if (label && label->pixmap().isNull()) makeRoom(label);
    }
    return false;
  }

 private:
  void makeRoom(QLabel* label) {
    const std::pair<QFont, int> key(label->font(), label->logicalDpiY());
    auto known = overflows_.constFind(key);
    if (known == overflows_.constEnd())
      known = overflows_.insert(key, capitalAccentOverflow(label->font(), label));
    const int room = *known;
    const int given = label->property(roomProperty).toInt();
    if (room == given) return;
    QMargins margins = label->contentsMargins();
    margins.setTop(margins.top() - given + room);
    margins.setBottom(margins.bottom() - given + room);
    label->setContentsMargins(margins);
    label->setProperty(roomProperty, room);
  }

  // Measured once for each font: a list can hold thousands of labels in a few fonts.
  QHash<std::pair<QFont, int>, int> overflows_;
};

}  // namespace

void keepRoomForCapitalAccents() {
  static bool installed = false;
  QCoreApplication* application = QCoreApplication::instance();
  if (installed || !application) return;
  installed = true;
  application->installEventFilter(new CapitalAccentRoom(application));
}

}  // namespace platform
