#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

namespace platform {

// The renderer's drawing fitted into `pixels`, keeping its proportions, as the SVG icon plugin
// fits a drawing; a null image when the renderer holds no drawing. The drawing module and the
// build's drawing tool both draw through this, so that a drawing made at build is the one the
// module would make.
inline QImage drawFitted(QSvgRenderer& renderer, const QSize& pixels) {
  if (!renderer.isValid()) return {};
  QSize fitted = renderer.defaultSize();
  if (fitted.isEmpty()) fitted = pixels;
  fitted.scale(pixels, Qt::KeepAspectRatio);
  if (fitted.isEmpty()) return {};
  QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image;
}

}  // namespace platform
