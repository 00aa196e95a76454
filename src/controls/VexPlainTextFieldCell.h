#pragma once

#include "controls/TextFieldCell.h"

// The clear-text cell of VexSecureTextField: shows the text as typed and keeps a strip at the
// right end of the field free for the visibility button.
class VexPlainTextFieldCell : public TextFieldCell {
  Q_OBJECT

 public:
  explicit VexPlainTextFieldCell(QObject* parent = nullptr);

  // VexSecureTextField::textRectForFrame of the bounds.
  QRectF drawingRectForBounds(const QRectF& bounds) const override;
};
