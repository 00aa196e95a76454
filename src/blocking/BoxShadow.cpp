/*
 * Keeps a shadow widget just behind its box and paints it from a cached image. An event filter on
 * the box calls follow whenever the box moves, resizes, shows, hides or changes its stacking or
 * parent; paintEvent calls render only when the box's size differs from the cached one.
 */
#include "blocking/BoxShadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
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

void BoxShadow::paintEvent(QPaintEvent* event) {
  if (!box_) return;
  const QSize boxSize = box_->size();
  // The shadow is clear where the box stands (see render): a repaint of anything inside the
  // box draws no shadow.
  const QRegion ring = event->region() - QRect(QPoint(margin_, margin_) - offset_, boxSize);
  if (ring.isEmpty()) return;
  // cachedFor_ starts as an invalid size, so the first paint renders.
  if (cachedFor_ != boxSize) {
    cached_ = render(boxSize);
    cachedFor_ = boxSize;
  }
  QPainter painter(this);
  painter.setClipRegion(ring);
  painter.drawImage(0, 0, cached_);
}

QImage BoxShadow::render(QSize boxSize) const {
  const qreal ratio = devicePixelRatioF();
  const QSize size = boxSize + QSize(2 * margin_, 2 * margin_);
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);

  // The same blur as the effect gives, of the box's rectangle, taken once.
  QGraphicsScene scene;
  auto* shape = scene.addRect(QRectF(QPointF(0, 0), boxSize), Qt::NoPen, QBrush(Qt::black));
  auto* effect = new QGraphicsDropShadowEffect;
  effect->setOffset(0, 0);
  effect->setBlurRadius(blurRadius_);
  effect->setColor(color_);
  shape->setGraphicsEffect(effect);
  QPainter painter(&image);
  // The scene is taken from (-margin, -margin), which puts the box's rectangle at (margin, margin)
  // in the image. The offset is left to the widget's position.
  scene.render(&painter, QRectF(QPointF(0, 0), size),
               QRectF(QPointF(-margin_, -margin_), QSizeF(size)));
  // The box covers its own rectangle, drawn over the shadow where they overlap; only the
  // shadow is kept.
  painter.setCompositionMode(QPainter::CompositionMode_Clear);
  painter.fillRect(QRect(QPoint(margin_, margin_) - offset_, boxSize), Qt::transparent);
  return image;
}
