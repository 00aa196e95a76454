#pragma once

#include "controls/SecureTextFieldCell.h"

// The hidden-text cell of VexSecureTextField: shows the text as bullets and keeps a strip at the
// right end of the field free for the visibility button.
class VexPasswordTextFieldCell : public SecureTextFieldCell {
  Q_OBJECT

 public:
  explicit VexPasswordTextFieldCell(QObject* parent = nullptr);

  // VexSecureTextField::textRectForFrame of the bounds.
  QRectF drawingRectForBounds(const QRectF& bounds) const override;
};
