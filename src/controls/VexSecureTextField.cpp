#include "controls/VexSecureTextField.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>

#include "controls/SecureTextFieldCell.h"
#include "controls/TextFieldCell.h"
#include "controls/VexPasswordTextFieldCell.h"
#include "controls/VexPlainTextFieldCell.h"

namespace {

// Width of the strip kept free for the visibility button, as a multiple of the field's height.
constexpr qreal buttonStripPerHeight = 1.25;

}  // namespace

VexSecureTextField::VexSecureTextField(QWidget* parent) : QLineEdit(parent) {
  setCell(new SecureTextFieldCell);
  window_ = window();
  setPasswordIsVisible(false);
}

VexSecureTextField::~VexSecureTextField() = default;

TextFieldCell* VexSecureTextField::cell() const { return cell_; }

bool VexSecureTextField::displayToggleButton() const { return displayToggleButton_; }

void VexSecureTextField::setDisplayToggleButton(bool displayToggleButton) {
  displayToggleButton_ = displayToggleButton;
  reconfigure();
}

bool VexSecureTextField::allowShowPassword() const { return allowShowPassword_; }

void VexSecureTextField::setAllowShowPassword(bool allowShowPassword) {
  allowShowPassword_ = allowShowPassword;
  setPasswordIsVisible(false);
}

bool VexSecureTextField::passwordIsVisible() const { return passwordIsVisible_; }

void VexSecureTextField::setPasswordIsVisible(bool passwordIsVisible) {
  passwordIsVisible_ = passwordIsVisible;
  reconfigure();
}

QRectF VexSecureTextField::textRectForFrame(const QRectF& frame) {
  return QRectF(frame.x(), frame.y(), frame.width() - buttonStripPerHeight * frame.height(),
                frame.height());
}

void VexSecureTextField::visibilityChanged(QObject* sender) {
  bool on = false;
  if (const auto* box = qobject_cast<QCheckBox*>(sender)) {
    on = box->checkState() == Qt::Checked;
  } else if (const auto* button = qobject_cast<QAbstractButton*>(sender)) {
    on = button->isChecked();
  }
  setPasswordIsVisible(on);
}

bool VexSecureTextField::event(QEvent* event) {
  const bool handled = QLineEdit::event(event);
  switch (event->type()) {
    // Qt tells only the reparented widget itself; a field whose ancestor moved to another window
    // notices when it is shown or hidden there.
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::Hide:
      if (window() != window_) {
        window_ = window();
        viewDidMoveToWindow();
      }
      break;
    default:
      break;
  }
  return handled;
}

void VexSecureTextField::viewDidMoveToWindow() { setPasswordIsVisible(false); }

TextFieldCell* VexSecureTextField::makeCell() const {
  // A field that must not show its text keeps the secure cell whatever the other flags say.
  if (!allowShowPassword_) return new SecureTextFieldCell;
  if (displayToggleButton_) {
    if (passwordIsVisible_) return new VexPlainTextFieldCell;
    return new VexPasswordTextFieldCell;
  }
  if (passwordIsVisible_) return new TextFieldCell;
  return new SecureTextFieldCell;
}

void VexSecureTextField::reconfigure() {
  // QLineEdit keeps the text, placeholder, font and frame across a change of echo mode, so only
  // what the cell decides changes hands here.
  if (hasFocus()) clearFocus();
  setCell(makeCell());
  setReadOnly(false);
  updateGeometry();
}

void VexSecureTextField::setCell(TextFieldCell* cell) {
  TextFieldCell* old = cell_;
  cell_ = cell;
  cell->attach(this);
  // The validator belongs to the cell that is going away.
  setValidator(nullptr);
  delete old;
  update();
}
