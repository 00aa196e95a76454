/*
 * Indents the text by narrowing the bounds handed to the base cell: with the default padding,
 * bounds 100 wide from 0 give a rectangle 90 wide from 10.
 */
#include "controls/PaddedTextFieldCell.h"

PaddedTextFieldCell::PaddedTextFieldCell(QLineEdit* field) : TextFieldCell(field) {
  // Attaching waits for this body because attach() calls virtual methods: during the base
  // constructor they would be the base's own, and leftPadding_ would not be set yet.
  if (field) attach(field);
}

qreal PaddedTextFieldCell::leftPadding() const { return leftPadding_; }

void PaddedTextFieldCell::setLeftPadding(qreal leftPadding) {
  leftPadding_ = leftPadding;
  updateGeometry();
}

QRectF PaddedTextFieldCell::drawingRectForBounds(const QRectF& bounds) const {
  return TextFieldCell::drawingRectForBounds(QRectF(
      bounds.x() + leftPadding_, bounds.y(), bounds.width() - leftPadding_, bounds.height()));
}
