// The drop shadow drawn once behind a box: it looks as the drop shadow effect draws it.

#include "blocking/BoxShadow.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QPixmap>

namespace {

// A window holding one white box of `size`, its shadow drawn by the effect or by BoxShadow.
QImage boxWithShadow(QSize size, bool effect) {
  QWidget window;
  window.resize(size + QSize(40, 40));
  auto* box = new QFrame(&window);
  box->setGeometry(QRect(QPoint(20, 20), size));
  box->setAutoFillBackground(true);
  QPalette palette = box->palette();
  palette.setColor(QPalette::Window, Qt::white);
  box->setPalette(palette);
  if (effect) {
    auto* shadow = new QGraphicsDropShadowEffect(box);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(3);
    shadow->setColor(Qt::lightGray);
    box->setGraphicsEffect(shadow);
  } else {
    new BoxShadow(box, QPoint(0, 2), 3, Qt::lightGray);
  }
  return window.grab().toImage();
}

TEST(BoxShadow, looksAsTheDropShadowEffectDrawsItForBoxesOfEveryShape) {
  // The application list's box, the website list's of one row, and narrow and wide ones.
  for (const QSize size : {QSize(547, 378), QSize(547, 49), QSize(12, 9), QSize(3, 300),
                           QSize(640, 5), QSize(201, 200)}) {
    EXPECT_EQ(boxWithShadow(size, false), boxWithShadow(size, true))
        << size.width() << "x" << size.height();
  }
}

}  // namespace
