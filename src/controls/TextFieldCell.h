#pragma once

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QRectF>

// A text field's cell: how the field shows its text (in the clear or as bullets) and the
// rectangle in which the text is edited and drawn. A cell is attached to one QLineEdit, its
// control view, which then owns it; the cell keeps the field's echo mode and text margins in step
// with its geometry, also when the field is resized. The text itself, the placeholder, the font,
// the frame and the background stay on the field (QLineEdit paints its whole panel, text margins
// or not).
class TextFieldCell : public QObject {
  Q_OBJECT

 public:
  explicit TextFieldCell(QObject* parent = nullptr);

  // Makes this cell the cell of `field`: it becomes the field's child and applies its echo mode
  // and text rectangle. A cell serves one field; attaching it again moves it.
  void attach(QLineEdit* field);
  QLineEdit* controlView() const;

  // Plain cells show the text as typed; secure cells override this.
  virtual QLineEdit::EchoMode echoMode() const;

  // The rectangle, inside `bounds`, in which the text is edited and drawn. The base cell uses
  // the whole of its bounds (the field's own frame and margins come on top of it).
  virtual QRectF drawingRectForBounds(const QRectF& bounds) const;

 protected:
  // Applies drawingRectForBounds to the field again; for cells whose geometry settings change.
  void updateGeometry();
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QLineEdit> field_;
};
