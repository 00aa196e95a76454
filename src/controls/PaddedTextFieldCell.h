#pragma once

#include "controls/TextFieldCell.h"

// A plain text cell whose text starts `leftPadding` points in from the field's left edge.
// `new PaddedTextFieldCell(field)` makes it the cell of a QLineEdit, which then owns it.
class PaddedTextFieldCell : public TextFieldCell {
  Q_OBJECT
  Q_PROPERTY(qreal leftPadding READ leftPadding WRITE setLeftPadding)

 public:
  static constexpr qreal defaultLeftPadding = 10.0;

  // Creates the cell and, when `field` is given, attaches it to that field.
  explicit PaddedTextFieldCell(QLineEdit* field = nullptr);

  qreal leftPadding() const;
  void setLeftPadding(qreal leftPadding);

  // The base cell's rectangle for the bounds moved in by leftPadding on the left.
  QRectF drawingRectForBounds(const QRectF& bounds) const override;

 private:
  qreal leftPadding_ = defaultLeftPadding;
};
