#include "platform/LabelAccentRoom.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace platform {

namespace {

// The room a label was given, kept so that a later text or font replaces it.
const char* const roomProperty = "capitalAccentRoom";

// How far, in pixels, the glyphs of the label's text reach past its font's ascent or its
// descent; a picture has no line.
int overflow(const QLabel* label) {
  if (!label->pixmap().isNull() || label->text().isEmpty()) return 0;
  const QFontMetrics metrics(label->font(), label);
  const QRect ink = metrics.boundingRect(label->text());
  return std::max({0, -ink.top() - metrics.ascent(), ink.bottom() + 1 - metrics.descent()});
}

void makeRoom(QLabel* label) {
  const int room = overflow(label);
  const int given = label->property(roomProperty).toInt();
  if (room == given) return;
  QMargins margins = label->contentsMargins();
  margins.setTop(margins.top() - given + room);
  margins.setBottom(margins.bottom() - given + room);
  label->setContentsMargins(margins);
  label->setProperty(roomProperty, room);
}

// Gives each label as much room at its top and at its bottom as its text reaches past the line,
// so that the text keeps its place for every alignment: as it is first shown, at each change of
// its font, and at each change of its text, which asks the label's parent to lay it out again.
class CapitalAccentRoom : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Polish:
      case QEvent::FontChange:
        if (auto* label = qobject_cast<QLabel*>(object)) makeRoom(label);
        break;
      case QEvent::LayoutRequest:
        for (QObject* child : object->children()) {
          if (auto* label = qobject_cast<QLabel*>(child)) makeRoom(label);
        }
        break;
      default:
        break;
    }
    return false;
  }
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
