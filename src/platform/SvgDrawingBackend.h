#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

// The seam between the resources' drawings (platform/Assets.cpp) and the module that draws SVG
// files (platform/svg/), loaded with the first drawing. Header only, as for the web engine:
// the module calls nothing of the program.

namespace platform {

class SvgDrawingModule {
 public:
  virtual ~SvgDrawingModule() = default;
  // The file's drawing fitted into `pixels`, keeping its proportions; a null image when the
  // file is no drawing. May be called on any thread.
  virtual QImage draw(const QString& path, const QSize& pixels) = 0;
};

}  // namespace platform

#define TrevlinSvgDrawingModule_iid "org.trevlin.SvgDrawingModule/1.0"
Q_DECLARE_INTERFACE(platform::SvgDrawingModule, TrevlinSvgDrawingModule_iid)
