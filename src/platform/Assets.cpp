#include "platform/Assets.h"

#include "platform/Bundle.h"
#include "platform/DrawnPicture.h"
#include "platform/Module.h"
#include "platform/PropertyList.h"
#include "platform/SvgDrawingBackend.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

namespace {

// Where the SVG drawing module may be. The application's folder, which the first candidate is
// in, is not for a pool thread to ask: drawOnPool asks for these first, on its caller's thread.
const QStringList& drawingModuleCandidates() {
  static const QStringList candidates = partCandidates(QStringLiteral(TREVLIN_SVG_MODULE_NAME),
                                                       QStringLiteral(TREVLIN_SVG_MODULE_PATH));
  return candidates;
}

// The picture of the drawing made at build for `pixels`, if there is one: "drawn/<name>-<width>x
// <height>.argb" beside the drawing (platform/DrawnPicture.h). Reading it costs much less than
// loading the drawing code, or than reading a PNG, for which Qt's image reader first loads every
// image format plugin there is (Qt SVG's among them) to ask each whether it reads the file.
QImage drawnAhead(const QString& path, const QSize& pixels) {
  const QFileInfo drawing(path);
  QFile file(drawing.path() + QStringLiteral("/drawn/") + drawing.completeBaseName() + u'-' +
             QString::number(pixels.width()) + u'x' + QString::number(pixels.height()) +
             QStringLiteral(".argb"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return fromDrawnPicture(file.read(drawnPictureLimit(pixels) + 1), pixels);
}

// The drawing fitted into `pixels`, keeping its proportions, as the SVG icon plugin fits it; a
// null image when the module that draws is missing. Unless the build drew it at that size, the
// first drawing loads the module (the others wait for it). May run on any thread once the
// application object exists (it sets up the drawing code).
QImage drawSvg(const QString& path, const QSize& pixels) {
  if (QImage drawn = drawnAhead(path, pixels); !drawn.isNull()) return drawn;
  static SvgDrawingModule* const module =
      loadModule<SvgDrawingModule>(drawingModuleCandidates(), "SVG drawing");
  return module ? module->draw(path, pixels) : QImage();
}

// The drawing, made ahead on a thread of the application's pool. Qt splits a large fill across
// that same pool unless the painting thread is one of its own: painted on a thread of its own,
// the launch screen's logo would start four more threads to fill its shapes.
std::future<QImage> drawOnPool(const QString& path, const QSize& pixels) {
  drawingModuleCandidates();  // before any pool thread needs them
  auto drawing = std::make_shared<std::promise<QImage>>();
  std::future<QImage> drawn = drawing->get_future();
  QThreadPool::globalInstance()->start(
      [drawing, path, pixels] { drawing->set_value(drawSvg(path, pixels)); });
  return drawn;
}

// Drawings started ahead of their first use; the first use takes its drawing (waiting for it
// when it is not done yet).
class PreparedDrawings {
 public:
  static PreparedDrawings& shared() {
    static PreparedDrawings drawings;
    return drawings;
  }

  void start(const QString& path, const QSize& pixels) {
    const std::lock_guard lock(mutex_);
    const QString key = keyOf(path, pixels);
    if (drawings_.count(key)) return;
    // No drawing outlives the application object: one nobody took is waited for as it ends.
    if (!waitsAtExit_) {
      qAddPostRoutine([] { shared().discardAll(); });
      waitsAtExit_ = true;
    }
    drawings_.emplace(key, drawOnPool(path, pixels));
  }

  std::optional<QImage> take(const QString& path, const QSize& pixels) {
    std::future<QImage> drawing;
    {
      const std::lock_guard lock(mutex_);
      const auto found = drawings_.find(keyOf(path, pixels));
      if (found == drawings_.end()) return std::nullopt;
      drawing = std::move(found->second);
      drawings_.erase(found);
    }
    return drawing.get();
  }

 private:
  static QString keyOf(const QString& path, const QSize& pixels) {
    return QStringLiteral("%1:%2x%3").arg(path).arg(pixels.width()).arg(pixels.height());
  }

  // Waits for every drawing still under way and drops them all.
  void discardAll() {
    std::map<QString, std::future<QImage>> drawings;
    {
      const std::lock_guard lock(mutex_);
      drawings.swap(drawings_);
    }
    for (const auto& [key, drawing] : drawings) drawing.wait();
  }

  std::mutex mutex_;
  std::map<QString, std::future<QImage>> drawings_;
  bool waitsAtExit_ = false;
};

// Draws one of the resources' SVG drawings at whatever size is asked, straight through Qt's
// SVG renderer. An icon made from the file's name would first look for and load the SVG icon
// plugin, which at start costs more than the drawing itself. Drawings are kept in the pixmap
// cache by file, size, mode and state, so showing one again draws nothing.
class SvgDrawingEngine final : public QIconEngine {
 public:
  explicit SvgDrawingEngine(QString path) : path_(std::move(path)) {}

  QIconEngine* clone() const override { return new SvgDrawingEngine(path_); }
  QString key() const override { return QStringLiteral("SvgDrawingEngine"); }
  bool isNull() override { return path_.isEmpty(); }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {}; }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return pixmap(size, mode, state).size();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    const QSize pixels = size * scale;
    if (pixels.isEmpty()) return {};
    const QString cacheKey = QStringLiteral("SvgDrawingEngine:%1:%2x%3:%4:%5")
                                 .arg(path_)
                                 .arg(pixels.width())
                                 .arg(pixels.height())
                                 .arg(int(mode))
                                 .arg(int(state));
    QPixmap drawn;
    if (QPixmapCache::find(cacheKey, &drawn)) return drawn;
    // A drawing made ahead is for one showing (the launch screen's logo): it is handed over and
    // not kept, so that it goes with the screen that shows it.
    std::optional<QImage> image = PreparedDrawings::shared().take(path_, pixels);
    const bool madeAhead = image.has_value();
    drawn = QPixmap::fromImage(image ? *std::move(image) : drawSvg(path_, pixels));
    if (drawn.isNull()) return {};
    if (mode != QIcon::Normal) drawn = styled(mode, drawn);
    drawn.setDevicePixelRatio(scale);
    if (!madeAhead) QPixmapCache::insert(cacheKey, drawn);
    return drawn;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    const QPixmap drawn = scaledPixmap(rect.size(), mode, state, scale);
    if (!drawn.isNull()) painter->drawPixmap(rect, drawn);
  }

 private:
  // The disabled, active or selected form the style makes of a drawing, as for any icon.
  static QPixmap styled(QIcon::Mode mode, const QPixmap& drawn) {
    QStyle* style = qobject_cast<QApplication*>(QCoreApplication::instance())
                        ? QApplication::style()
                        : nullptr;
    if (!style) return drawn;
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    const QPixmap generated = style->generatedIconPixmap(mode, drawn, &option);
    return generated.isNull() ? drawn : generated;
  }

  QString path_;
};

}  // namespace

QColor namedColor(const QString& name) {
  QFile file(Bundle::main().pathForResource(QStringLiteral("Colors"), QStringLiteral("plist")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const auto colors = PropertyList::read(file.readAll());
  if (!colors) return {};
  const QVariant value = colors->toMap().value(name);
  if (value.typeId() != QMetaType::QString) return {};
  return QColor::fromString(value.toString());
}

QIcon namedImage(const QString& name) {
  const QString svg =
      Bundle::main().pathForResource(name, QStringLiteral("svg"), QStringLiteral("images"));
  if (!svg.isEmpty()) return QIcon(new SvgDrawingEngine(svg));
  const QString png =
      Bundle::main().pathForResource(name, QStringLiteral("png"), QStringLiteral("images"));
  if (!png.isEmpty()) return QIcon(png);
  return {};
}

QIcon systemSymbolImage(const QString& name, const QString&) { return namedImage(name); }

void prepareNamedImage(const QString& name, const QSize& pixels) {
  const QString svg =
      Bundle::main().pathForResource(name, QStringLiteral("svg"), QStringLiteral("images"));
  if (!svg.isEmpty() && !pixels.isEmpty()) PreparedDrawings::shared().start(svg, pixels);
}

}  // namespace platform
