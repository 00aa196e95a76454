/*
 * Uses the same text rectangle as the hidden-text cell, so text keeps its place when toggled.
 */
#include "controls/VexPlainTextFieldCell.h"

#include "controls/VexSecureTextField.h"

VexPlainTextFieldCell::VexPlainTextFieldCell(QObject* parent) : TextFieldCell(parent) {}

QRectF VexPlainTextFieldCell::drawingRectForBounds(const QRectF& bounds) const {
  return VexSecureTextField::textRectForFrame(bounds);
}
