#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>
#include <cstring>

// The form of a drawing made at build (platform/svg/DrawAhead.cpp writes it, platform/Assets.cpp
// reads it): its width and height, 32 bits each and little-endian, then its rows of
// premultiplied ARGB32 pixels as Qt holds them in memory. Reading it back needs no image format
// code.

namespace platform {

inline QByteArray drawnPicture(const QImage& drawing) {
  const QImage image = drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QByteArray picture(8, '\0');
  qToLittleEndian<quint32>(quint32(image.width()), picture.data());
  qToLittleEndian<quint32>(quint32(image.height()), picture.data() + 4);
  for (int y = 0; y < image.height(); ++y)
    picture.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
  return picture;
}

// The bytes a picture fitted into `most` takes at most.
inline qint64 drawnPictureLimit(const QSize& most) {
  return 8 + qint64(most.width()) * most.height() * 4;
}

// The drawing a picture holds; a null image unless it is whole, and no larger than `most`.
inline QImage fromDrawnPicture(const QByteArray& picture, const QSize& most) {
  if (picture.size() < 8) return {};
  const auto width = qFromLittleEndian<quint32>(picture.constData());
  const auto height = qFromLittleEndian<quint32>(picture.constData() + 4);
  if (width == 0 || height == 0 || width > quint32(most.width()) ||
      height > quint32(most.height()) || picture.size() != 8 + qsizetype(width) * height * 4)
    return {};
  QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), picture.constData() + 8 + qsizetype(y) * width * 4, width * 4);
  return image;
}

}  // namespace platform
