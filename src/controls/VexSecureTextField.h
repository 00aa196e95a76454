#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QRectF>

class TextFieldCell;

// A secure text field that can also show its text in the clear. It switches by replacing its
// cell: a secure cell (bullets) while the text is hidden, a plain cell while it is shown. With
// displayToggleButton on it uses VexPasswordTextFieldCell and VexPlainTextFieldCell, which keep a
// strip at the right end free for a visibility button (the field places no button itself: its
// owner puts one over the strip and connects it to visibilityChanged).
//
// Replacing the cell ends an edit under way (the field loses the focus) and drops the validator,
// which belongs to the old cell: an owner that limits the input sets its validator again after a
// switch. The text, the placeholder, the font and the frame stay as they were; the background
// still covers the whole field, strip included.
class VexSecureTextField : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(bool displayToggleButton READ displayToggleButton WRITE setDisplayToggleButton)
  Q_PROPERTY(bool allowShowPassword READ allowShowPassword WRITE setAllowShowPassword)
  Q_PROPERTY(bool passwordIsVisible READ passwordIsVisible WRITE setPasswordIsVisible)

 public:
  explicit VexSecureTextField(QWidget* parent = nullptr);
  ~VexSecureTextField() override;

  // The cell the field carries now; never null.
  TextFieldCell* cell() const;

  bool displayToggleButton() const;
  void setDisplayToggleButton(bool displayToggleButton);
  bool allowShowPassword() const;
  // Either value hides the text again.
  void setAllowShowPassword(bool allowShowPassword);
  bool passwordIsVisible() const;
  void setPasswordIsVisible(bool passwordIsVisible);

  // The rectangle of the toggle cells' text: `frame` less a strip 1.25 times its height wide at
  // the right end.
  static QRectF textRectForFrame(const QRectF& frame);

 public slots:
  // For an on/off button: shows the text when the sender is checked (for a check box: fully
  // checked) and hides it otherwise, also for a partly checked box or a sender that is no button.
  void visibilityChanged(QObject* sender);

 protected:
  bool event(QEvent* event) override;

 private:
  // Runs whenever the field has entered or left a window: the text is hidden again.
  void viewDidMoveToWindow();
  void reconfigure();
  TextFieldCell* makeCell() const;
  void setCell(TextFieldCell* cell);

  bool displayToggleButton_ = true;
  bool allowShowPassword_ = true;
  bool passwordIsVisible_ = false;
  TextFieldCell* cell_ = nullptr;
  QPointer<QWidget> window_;
};
