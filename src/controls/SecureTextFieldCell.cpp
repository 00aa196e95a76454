/*
 * Supplies the password echo mode, which attach() applies to the field.
 */
#include "controls/SecureTextFieldCell.h"

SecureTextFieldCell::SecureTextFieldCell(QObject* parent) : TextFieldCell(parent) {}

QLineEdit::EchoMode SecureTextFieldCell::echoMode() const { return QLineEdit::Password; }
