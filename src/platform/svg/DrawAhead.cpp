// Draws an SVG file at build, once for each side given, into pictures that the program reads
// instead of drawing: trevlin_draw_ahead <file.svg> <folder> <side>...
// Each picture is "<folder>/<name>-<side>x<side>.argb", drawn as the drawing module draws, in
// the form of platform/DrawnPicture.h; the resource compiler compresses it.

#include "platform/DrawnPicture.h"
#include "platform/svg/FittedDrawing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <file.svg> <folder> <side>...\n", argv[0]);
    return 2;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString folder = QString::fromLocal8Bit(argv[2]);
  QSvgRenderer renderer(source);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "%s: not a drawing\n", argv[1]);
    return 1;
  }
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "%s: cannot make the folder\n", argv[2]);
    return 1;
  }
  for (int i = 3; i < argc; ++i) {
    bool number = false;
    const int side = QByteArray(argv[i]).toInt(&number);
    if (!number || side <= 0) {
      std::fprintf(stderr, "%s: not a side in pixels\n", argv[i]);
      return 2;
    }
    const QImage drawn = platform::drawFitted(renderer, QSize(side, side));
    if (drawn.isNull()) {
      std::fprintf(stderr, "%s: nothing drawn at %d pixels\n", argv[1], side);
      return 1;
    }
    const QString target = folder + QLatin1Char('/') + QFileInfo(source).completeBaseName() +
                           QStringLiteral("-%1x%1.argb").arg(side);
    const QByteArray picture = platform::drawnPicture(drawn);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(picture) != picture.size() || !file.flush()) {
      std::fprintf(stderr, "%s: cannot write it\n", qPrintable(target));
      return 1;
    }
  }
  return 0;
}
