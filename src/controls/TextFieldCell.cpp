/*
 * Controls a QLineEdit from outside, without subclassing it. attach() sets the echo mode once and
 * starts watching the field; updateGeometry() turns the rectangle from drawingRectForBounds into
 * text margins, and the event filter repeats that at each resize.
 */
#include "controls/TextFieldCell.h"

#include <QEvent>
#include <QMargins>

TextFieldCell::TextFieldCell(QObject* parent) : QObject(parent) {}

void TextFieldCell::attach(QLineEdit* field) {
  // Without this, the earlier field's events would still pass through this cell after a move.
  if (field_) field_->removeEventFilter(this);
  field_ = field;
  if (!field) return;
  setParent(field);
  field->installEventFilter(this);
  field->setEchoMode(echoMode());
  updateGeometry();
}

QLineEdit* TextFieldCell::controlView() const { return field_; }

QLineEdit::EchoMode TextFieldCell::echoMode() const { return QLineEdit::Normal; }

QRectF TextFieldCell::drawingRectForBounds(const QRectF& bounds) const { return bounds; }

void TextFieldCell::updateGeometry() {
  // The QPointer becomes null when the field is destroyed, so this covers that case as well as a
  // cell not yet attached.
  if (!field_) return;
  const QRectF bounds(field_->rect());
  // For bounds 100 wide and a text rectangle from 10 to 100, the left margin is 10 and the right
  // one 0.
  const QRectF text = drawingRectForBounds(bounds);
  // QLineEdit keeps its text inside its contents rectangle minus these margins.
  const QMargins margins(qRound(text.left() - bounds.left()), qRound(text.top() - bounds.top()),
                         qRound(bounds.right() - text.right()),
                         qRound(bounds.bottom() - text.bottom()));
  // Margins that have not changed are not set again, which spares the field needless updates while
  // it is resized.
  if (field_->textMargins() != margins) field_->setTextMargins(margins);
}

bool TextFieldCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::Resize) updateGeometry();
  return QObject::eventFilter(watched, event);
}
