#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

// A drop shadow drawn behind an opaque box by a sibling widget of its own. The shadow is
// rendered once for each size of the box and then only painted, so a change inside the box
// redraws the box alone; a QGraphicsEffect on the box would render the box offscreen and blur
// it again on every change. The box must cover its whole rectangle.
class BoxShadow : public QWidget {
  Q_OBJECT

 public:
  BoxShadow(QWidget* box, QPoint offset, qreal blurRadius, const QColor& color);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The shadow of a box of `boxSize` or, where that gives the same pixels, of a smaller one,
  // clear where the box stands; with the pixel whose row and column stand for the rows and
  // columns that a larger box has more.
  struct Rendered {
    QImage image;
    QPoint middle;
  };
  Rendered render(QSize boxSize) const;
  void follow();

  QPointer<QWidget> box_;
  QPoint offset_;
  qreal blurRadius_;
  QColor color_;
  int margin_;
  Rendered cached_;
  QSize cachedFor_;
};
