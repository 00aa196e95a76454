// The SVG drawing module: Qt SVG's renderer for platform/Assets.cpp, which loads it with the
// first drawing.

#include "platform/SvgDrawingBackend.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtPlugin>

class TrevlinSvgDrawingModule : public QObject, public platform::SvgDrawingModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TrevlinSvgDrawingModule_iid)
  Q_INTERFACES(platform::SvgDrawingModule)

 public:
  // Fitted as the SVG icon plugin fits a drawing.
  QImage draw(const QString& path, const QSize& pixels) override {
    QSvgRenderer renderer(path);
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
};

#include "SvgDrawingModule.moc"
