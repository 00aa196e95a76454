// The SVG drawing module: Qt SVG's renderer for platform/Assets.cpp, which loads it with the
// first drawing.

#include "platform/SvgDrawingBackend.h"
#include "platform/svg/FittedDrawing.h"

#include <QSvgRenderer>
#include <QtPlugin>

class TrevlinSvgDrawingModule : public QObject, public platform::SvgDrawingModule {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID TrevlinSvgDrawingModule_iid)
  Q_INTERFACES(platform::SvgDrawingModule)

 public:
  QImage draw(const QString& path, const QSize& pixels) override {
    QSvgRenderer renderer(path);
    return platform::drawFitted(renderer, pixels);
  }
};

#include "SvgDrawingModule.moc"
