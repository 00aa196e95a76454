// The resources' drawings, as every screen and the status item get them: drawn at the size
// asked, whether ahead of time, at build or when asked, the same pixels as Qt's SVG icon plugin
// draws, without that plugin being loaded.

#include "platform/Assets.h"
#include "support/Mapped.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>

namespace {

int threadCount() {
  return int(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QImage pixelsOf(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(NamedImages, drawTheSvgResourcesAsThePluginDoesWithoutLoadingIt) {
  const QStringList names{"appLogo", "shield", "protectionOn", "hand.raised.fill"};
  const QList<int> sizes{18, 64, 150, 220};
  // Drawings started ahead on threads of their own are the same as those drawn when asked.
  platform::prepareNamedImage("appLogo", QSize(220, 220));
  platform::prepareNamedImage("shield", QSize(64, 64));
  QList<QPixmap> drawn;
  for (const QString& name : names) {
    const QIcon icon = platform::namedImage(name);
    ASSERT_FALSE(icon.isNull()) << name.toStdString();
    for (int size : sizes) {
      drawn << icon.pixmap(size, size) << icon.pixmap(size, size, QIcon::Disabled);
      EXPECT_EQ(drawn.last().size(), QSize(size, size)) << name.toStdString();
      EXPECT_EQ(icon.actualSize(QSize(size, size)), QSize(size, size));
    }
  }
  EXPECT_FALSE(isMapped("libqsvgicon"));

  qsizetype next = 0;
  for (const QString& name : names) {
    const QIcon plugin(":/Resources/images/" + name + ".svg");
    for (int size : sizes) {
      SCOPED_TRACE(name.toStdString() + " at " + std::to_string(size));
      EXPECT_EQ(pixelsOf(drawn[next++]), pixelsOf(plugin.pixmap(size, size)));
      EXPECT_EQ(pixelsOf(drawn[next++]), pixelsOf(plugin.pixmap(size, size, QIcon::Disabled)));
    }
  }
  EXPECT_TRUE(isMapped("libqsvgicon"));  // the comparison above did use the plugin
}

// The pictures drawn at build are read in place of drawing (the drawing code is not loaded for
// them), and each is the plugin's drawing of its resource at that size, pixel for pixel.
TEST(NamedImages, thePicturesDrawnAtBuildAreTheDrawingsOfTheirResourcesAtTheirSizes) {
  const QRegularExpression pictureName(QStringLiteral("^(.+)-(\\d+)x\\2\\.argb$"));
  QList<std::pair<QString, int>> pictures;
  QList<QPixmap> read;
  QDirIterator found(QStringLiteral(":/Resources/images/drawn"), QDir::Files);
  while (found.hasNext()) {
    found.next();
    const QRegularExpressionMatch match = pictureName.match(found.fileName());
    ASSERT_TRUE(match.hasMatch()) << found.fileName().toStdString();
    pictures.append({match.captured(1), match.captured(2).toInt()});
    read << platform::namedImage(match.captured(1))
                .pixmap(pictures.last().second, pictures.last().second);
  }
  ASSERT_FALSE(pictures.isEmpty());
  EXPECT_FALSE(isMapped("libQt6Svg"));

  for (qsizetype i = 0; i < pictures.size(); ++i) {
    const auto& [name, side] = pictures[i];
    SCOPED_TRACE(name.toStdString() + " at " + std::to_string(side));
    const QIcon plugin(":/Resources/images/" + name + ".svg");
    EXPECT_EQ(pixelsOf(read[i]), pixelsOf(plugin.pixmap(side, side)));
  }
}

// A drawing started ahead is handed to the screen that asked for it and kept nowhere else, so it
// goes with that screen; one drawn when asked is kept for the next time.
TEST(NamedImages, aDrawingStartedAheadIsHandedOverAndNotKept) {
  platform::prepareNamedImage("appLogo", QSize(220, 220));
  QPixmap ahead = platform::namedImage("appLogo").pixmap(220, 220);
  ASSERT_FALSE(ahead.isNull());
  EXPECT_TRUE(ahead.isDetached());
  QPixmap asked = platform::namedImage("appLogo").pixmap(220, 220);
  ASSERT_FALSE(asked.isNull());
  EXPECT_FALSE(asked.isDetached());
}

// Qt shares a large fill out among the threads of its pool (four here), unless the painting
// thread is one of them: a drawing started ahead is made on one pool thread.
TEST(NamedImages, startedAheadAreDrawnOnOnePoolThread) {
  const int before = threadCount();
  platform::prepareNamedImage("appLogo", QSize(220, 220));
  EXPECT_FALSE(platform::namedImage("appLogo").pixmap(220, 220).isNull());
  EXPECT_LE(threadCount(), before + 1);
}

// Qt SVG is loaded with the first drawing, not with the program.
TEST(NamedImages, loadTheirDrawingCodeWithTheFirstDrawing) {
  const QIcon icon = platform::namedImage("shield");
  EXPECT_FALSE(isMapped("libQt6Svg"));
  EXPECT_FALSE(icon.pixmap(64, 64).isNull());
  EXPECT_TRUE(isMapped("libQt6Svg"));
}

TEST(NamedImages, aNameTheResourcesLackGivesANullIcon) {
  EXPECT_TRUE(platform::namedImage("noSuchImage").isNull());
  EXPECT_TRUE(platform::systemSymbolImage("no.such.symbol").isNull());
}

}  // namespace
