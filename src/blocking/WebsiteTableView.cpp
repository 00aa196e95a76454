#include "blocking/WebsiteTableView.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Draws a tall scroll bar in bands of rows: each band as the style draws the whole bar, into
// an image no taller than the band, then onto the bar. The raster engine splits every fill of
// many rows across a pool of threads and waits for them; a fill the height of a 14-pixel-wide
// bar is far too small to gain from that, and the hand-offs cost more than the drawing. An
// image as tall as a band keeps every fill below that size, whatever clip the style sets.
class BandedScrollBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const QRect area = option->rect;
    if (control != CC_ScrollBar || area.height() <= bandHeight || !painter->device()) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const qreal ratio = painter->device()->devicePixelRatio();
    QImage band(QSize(area.width(), bandHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    band.setDevicePixelRatio(ratio);
    for (int top = area.top(); top <= area.bottom(); top += bandHeight) {
      band.fill(Qt::transparent);
      QPainter bandPainter(&band);
      bandPainter.setRenderHints(painter->renderHints());
      bandPainter.setFont(painter->font());
      bandPainter.setPen(painter->pen());
      bandPainter.setBrush(painter->brush());
      bandPainter.setLayoutDirection(painter->layoutDirection());
      bandPainter.translate(-area.left(), -top);
      QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
      bandPainter.end();
      painter->drawImage(QPoint(area.left(), top), band);
    }
  }

  // Below the engine's threshold of 96 spans a fill even with two spans a row (an outline's
  // two sides).
  static constexpr int bandHeight = 47;
};

// A scroll bar that is not drawn again when a change of its range or steps leaves it looking as
// it was last drawn. With thousands of rows the slider keeps its smallest length, and one row
// more or less moves it by less than a pixel: drawing the whole bar again for that would cost
// more than the change of the row itself.
class SteadyScrollBar final : public QScrollBar {
 public:
  explicit SteadyScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

 protected:
  void sliderChange(SliderChange change) override {
    if (change != SliderValueChange && drawn_ && *drawn_ == look()) return;
    QScrollBar::sliderChange(change);
  }

  void paintEvent(QPaintEvent* event) override {
    drawn_ = look();
    QScrollBar::paintEvent(event);
  }

 private:
  // What the style's drawing depends on besides the bar's size, palette and state: where the
  // slider is, and whether the arrows can go on.
  struct Look {
    QRect slider;
    bool atMinimum = false;
    bool atMaximum = false;
    bool operator==(const Look&) const = default;
  };

  Look look() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
  }

  std::optional<Look> drawn_;
};

QStyle* bandedScrollBarStyle() {
  // One for the whole run, over a style of the application's own kind.
  static QStyle* const style = new BandedScrollBarStyle(QApplication::style()->name());
  return style;
}

}  // namespace

WebsiteTableView::WebsiteTableView(int rows, int columns, QWidget* parent)
    : QTableWidget(rows, columns, parent) {
  setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical));
  // The item view's own ties to its scroll bar, which it made with the one replaced.
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::actionTriggered, this, &WebsiteTableView::verticalScrollbarAction);
  connect(bar, &QScrollBar::valueChanged, this, &WebsiteTableView::verticalScrollbarValueChanged);
  bar->setStyle(bandedScrollBarStyle());
}

void WebsiteTableView::rowInsertedAt(int row) {
  changedFrom_ = changedFrom_ ? std::min(*changedFrom_, row) : row;
  ++changes_;
}

void WebsiteTableView::rowRemovedAt(int row) {
  rowInsertedAt(row);
  removedOne_ = changes_ == 1;
}

void WebsiteTableView::doItemsLayout() {
  const std::optional<int> from = std::exchange(changedFrom_, std::nullopt);
  const bool removedOne = std::exchange(removedOne_, false) && std::exchange(changes_, 0) == 1;
  changes_ = 0;
  QWidget* area = viewport();
  if (!from || !area->updatesEnabled()) {
    QTableWidget::doItemsLayout();
    return;
  }
  const QHeaderView* header = verticalHeader();
  const int offset = header->offset();
  const QSize size = area->size();
  const int rows = rowCount();
  // After one removal the views of the rows below it move up one row: their pixels are moved
  // with them below, instead of each drawing itself again where it lands.
  std::vector<QWidget*> moving;
  if (removedOne) {
    for (int row = *from; row < rows && header->sectionViewportPosition(row) < size.height();
         ++row) {
      QWidget* view = cellWidget(row, 0);
      if (view && view->updatesEnabled()) moving.push_back(view);
    }
  }
  // The layout ends by repainting the whole viewport; that repaint alone is held back (the
  // attribute is flipped without the repaint that enabling updates asks for).
  area->setAttribute(Qt::WA_UpdatesDisabled, true);
  for (QWidget* view : moving) view->setAttribute(Qt::WA_UpdatesDisabled, true);
  QTableWidget::doItemsLayout();
  for (QWidget* view : moving) view->setAttribute(Qt::WA_UpdatesDisabled, false);
  area->setAttribute(Qt::WA_UpdatesDisabled, false);
  if (header->offset() != offset || area->size() != size) {
    // Scrolled to keep the last row in sight, or a scroll bar came or went: everything moved.
    area->update();
    return;
  }
  // From the top of the first changed row, or from the bottom of the rows when it was the
  // last one, down: the rows that moved and the area the last one left.
  int top = 0;
  if (*from < rows) {
    top = header->sectionViewportPosition(*from);
  } else if (rows > 0) {
    top = header->sectionViewportPosition(rows - 1) + header->sectionSize(rows - 1);
  }
  if (removedOne && *from < rows && top >= 0 && top < area->height()) {
    // The removed row's own area repaints on its own (its view was hidden); the rows below
    // scroll up into it, and the strip they leave at the bottom is drawn.
    const int step = header->sectionSize(*from);
    const QRect below(0, top + step, area->width(), area->height() - top - step);
    if (below.height() > 0) area->scroll(0, -step, below);
    area->update(0, top, area->width(), std::min(step, area->height() - top));
    return;
  }
  top = std::max(0, top);
  if (top < area->height()) area->update(0, top, area->width(), area->height() - top);
}
