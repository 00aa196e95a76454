#pragma once

#include "controls/TextFieldCell.h"

// A cell that shows its field's text as bullets.
class SecureTextFieldCell : public TextFieldCell {
  Q_OBJECT

 public:
  explicit SecureTextFieldCell(QObject* parent = nullptr);

  QLineEdit::EchoMode echoMode() const override;
};
