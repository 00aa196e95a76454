#include "blocking/BoxShadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <array>
#include <cmath>

BoxShadow::BoxShadow(QWidget* box, QPoint offset, qreal blurRadius, const QColor& color)
    : QWidget(box->parentWidget()),
      box_(box),
      offset_(offset),
      blurRadius_(blurRadius),
      color_(color),
      margin_(static_cast<int>(std::ceil(blurRadius)) + 1) {
  setObjectName(box->objectName() + QStringLiteral("Shadow"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  box->installEventFilter(this);
  follow();
}

bool BoxShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::ZOrderChange:
      case QEvent::ParentChange:
        follow();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void BoxShadow::follow() {
  // Geometry and stacking are relative to a shared parent, so a box that is gone or has moved
  // elsewhere gets no shadow.
  if (!box_ || box_->parentWidget() != parentWidget()) {
    hide();
    return;
  }
  // With margin 4 and offset (0, 2), a 100 by 50 box at (10, 20) gives a 108 by 58 shadow at (6,
  // 18).
  setGeometry(box_->geometry().translated(offset_).adjusted(-margin_, -margin_, margin_, margin_));
  stackUnder(box_);
  setVisible(!box_->isHidden());
}

namespace {

// One stretch of rows or columns of an image, and where it is drawn.
struct Span {
  int from;
  int length;
  int to;
  int drawn;
};

// Draws `image` as if made `size` pixels large by repeating its column `at.x()` and its row
// `at.y()`: what lies before them stays where it is, what lies after them moves to the right and
// bottom edges. The middle, which only repeats the pixel at `at`, is left out. In pixels of the
// device.
void drawRepeatedOut(QPainter& painter, const QImage& image, QPoint at, QSize size) {
  const auto spans = [](int middle, int length, int whole) {
    return std::array<Span, 3>{Span{0, middle, 0, middle},
                               Span{middle, 1, middle, whole - length + 1},
                               Span{middle + 1, length - middle - 1, whole - length + middle + 1,
                                    length - middle - 1}};
  };
  const qreal ratio = image.devicePixelRatio();
  painter.scale(1 / ratio, 1 / ratio);
  const auto columns = spans(at.x(), image.width(), size.width());
  const auto rows = spans(at.y(), image.height(), size.height());
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      const Span& column = columns.at(x);
      const Span& row = rows.at(y);
      if ((x == 1 && y == 1) || column.length <= 0 || row.length <= 0) continue;
      painter.drawImage(QRectF(column.to, row.to, column.drawn, row.drawn), image,
                        QRectF(column.from, row.from, column.length, row.length));
    }
  }
}

}  // namespace

void BoxShadow::paintEvent(QPaintEvent* event) {
  if (!box_) return;
  const QSize boxSize = box_->size();
  // The shadow is clear where the box stands (see render): a repaint of anything inside the
  // box draws no shadow.
  const QRegion ring = event->region() - QRect(QPoint(margin_, margin_) - offset_, boxSize);
  if (ring.isEmpty()) return;
  if (cachedFor_ != boxSize) {
    cached_ = render(boxSize);
    cachedFor_ = boxSize;
  }
  QPainter painter(this);
  painter.setClipRegion(ring);
  drawRepeatedOut(painter, cached_.image, cached_.middle, size() * devicePixelRatioF());
}


BoxShadow::Rendered BoxShadow::render(QSize boxSize) const {
  const qreal ratio = devicePixelRatioF();
  // The blur fades out within a few pixels of the rectangle's edges: further in, each row of
  // the shadow is the same as the next, and so is each column. So the effect is taken of a box
  // no larger than `core` each way, and its middle row and column are repeated out to the box's
  // size. That gives the same pixels only where the blur works on the pixels themselves: a blur
  // of 4 pixels or more is worked out at half the size and scaled back, by a factor that
  // depends on the size; and at a ratio that is not a whole number, the box's edges fall on
  // fractions of a pixel that depend on its size. There the whole box is taken.
  const int core = 16 * margin_;
  const bool repeatable = ratio == std::floor(ratio) && blurRadius_ * ratio < 4;
  const QSize taken = repeatable ? boxSize.boundedTo(QSize(core, core)) : boxSize;
  const QSize size = taken + QSize(2 * margin_, 2 * margin_);
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);

  // The effect itself: the box's rectangle where the box stands, with its shadow at the offset.
  const QPoint box = QPoint(margin_, margin_) - offset_;
  {
    QGraphicsScene scene;
    auto* shape = scene.addRect(QRectF(QPointF(0, 0), taken), Qt::NoPen, QBrush(Qt::black));
    auto* effect = new QGraphicsDropShadowEffect;
    effect->setOffset(offset_);
    effect->setBlurRadius(blurRadius_);
    effect->setColor(color_);
    shape->setGraphicsEffect(effect);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(-box), QSizeF(size)));
  }
  // The effect draws the rectangle over the shadow; the box covers that rectangle itself, so
  // only the shadow around it is kept.
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.fillRect(QRect(box, taken), Qt::transparent);
  painter.end();
  // The middle of the box taken stands for the rows and columns of the larger box.
  return {image, (box + QPoint(taken.width() / 2, taken.height() / 2)) * ratio};
}
