/*
 * Leaves the toggle button's strip out of the text area by passing the bounds to
 * VexSecureTextField::textRectForFrame.
 */
#include "controls/VexPasswordTextFieldCell.h"

#include "controls/VexSecureTextField.h"

VexPasswordTextFieldCell::VexPasswordTextFieldCell(QObject* parent) : SecureTextFieldCell(parent) {}

QRectF VexPasswordTextFieldCell::drawingRectForBounds(const QRectF& bounds) const {
  return VexSecureTextField::textRectForFrame(bounds);
}
