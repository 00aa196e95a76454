#include "ShownList.h"

#include "BenchSupport.h"
#include "app/SidebarViewController.h"
#include "blocking/AppsTableCell.h"
#include "blocking/BlockAppsViewController.h"
#include "pin/VerifyPin.h"
#include "platform/SplitViewController.h"
#include "platform/Storyboard.h"
#include "platform/Window.h"
#include "platform/Workspace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>

namespace bench {

namespace {

const QSize mainWindowSize(795, 594);
constexpr int rowHeight = 47;
constexpr int iconSide = 32;

// Tells whether a widget that `watched` picks has been painted since the last reset.
class DrawWatch : public QObject {
 public:
  explicit DrawWatch(std::function<bool(const QObject*)> watched) : watched_(std::move(watched)) {
    qApp->installEventFilter(this);
  }
  bool drawn() const { return drawn_; }
  void reset() { drawn_ = false; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched_(object)) drawn_ = true;
    return false;
  }

 private:
  std::function<bool(const QObject*)> watched_;
  bool drawn_ = false;
};

// Lets what the last step left to do be done (a layout, a drawing), as it is before a person's
// next click.
void settle() {
  for (int turn = 0; turn < 3; ++turn) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Picks `window` and every widget in it.
std::function<bool(const QObject*)> isWindow(const QWidget* window) {
  return [window](const QObject* object) {
    return object->isWidgetType() && static_cast<const QWidget*>(object)->window() == window;
  };
}

// Seconds from `step`, taken once the window has settled, until it has drawn what `watch`
// waits for.
double timeUntilDrawn(DrawWatch& watch, const std::function<void()>& step) {
  settle();
  watch.reset();
  QElapsedTimer timer;
  timer.start();
  step();
  runUntil([&] { return watch.drawn(); });
  return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The list's table.
bool isListViewport(const QObject* object) {
  const auto* table = qobject_cast<const QAbstractScrollArea*>(object ? object->parent() : nullptr);
  return table && table->viewport() == object &&
         table->objectName() == QLatin1String("blockAppsTableView");
}

// The same rows, each with its icon read anew from its bundle.
QVector<ApplicationDetail> withNewIcons(QVector<ApplicationDetail> rows,
                                        const QList<QUrl>& bundles) {
  const platform::Workspace workspace;
  for (qsizetype i = 0; i < rows.size() && i < bundles.size(); ++i)
    rows[i].icon = workspace.iconForFile(bundles.at(i).toLocalFile());
  return rows;
}

}  // namespace

std::unique_ptr<ShownList> ShownList::open() {
  const auto storyboard = platform::Storyboard::named(QStringLiteral("Main"));
  std::unique_ptr<ShownList> shown(new ShownList);
  shown->home_ = storyboard ? storyboard->instantiate<platform::SplitViewController>(
                                  QStringLiteral("SplitViewController"))
                            : nullptr;
  if (!shown->home_) {
    std::fprintf(stderr, "no home screen in the storyboard \"Main\"\n");
    return nullptr;
  }
  shown->window_ = std::make_unique<platform::Window>();
  shown->window_->setFixedContentSize(mainWindowSize);
  DrawWatch drawn(isWindow(shown->window_.get()));
  shown->window_->setContentViewController(shown->home_);
  shown->window_->orderFront();
  runUntil([&] { return drawn.drawn(); });
  shown->sidebar_ = std::dynamic_pointer_cast<SidebarViewController>(
      shown->home_->splitViewItems().at(0)->viewController);
  if (shown->sidebar_) {
    shown->protection_ = shown->sidebar_->optionButton(1);
    shown->list_ = shown->sidebar_->optionButton(2);
  }
  if (!shown->protection_ || !shown->list_) {
    std::fprintf(stderr, "the home screen has no sidebar with its options\n");
    return nullptr;
  }
  return shown;
}

ShownList::~ShownList() = default;

std::optional<double> ShownList::first() {
  DrawWatch windowDrawn(isWindow(window_.get()));
  timeUntilDrawn(windowDrawn, [&] { protection_->click(); });
  if (const auto& screen = sidebar_->blockAppsVC) {
    // The PIN check holds its screen strongly; the sidebar's own end lets go of both so. Their
    // views and windows go now, not in the step timed.
    if (screen->verifyPinWC) screen->verifyPinWC->blockAppsViewController.reset();
    sidebar_->blockAppsVC.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  sidebar_->wholeData = withNewIcons(sidebar_->wholeData, sidebar_->urlss);
  DrawWatch listDrawn(isListViewport);
  const double seconds = timeUntilDrawn(listDrawn, [&] { list_->click(); });
  if (!showsRows()) return std::nullopt;
  return seconds;
}

std::optional<double> ShownList::again() {
  DrawWatch windowDrawn(isWindow(window_.get()));
  timeUntilDrawn(windowDrawn, [&] { protection_->click(); });
  DrawWatch listDrawn(isListViewport);
  const double seconds = timeUntilDrawn(listDrawn, [&] { list_->click(); });
  if (!showsRows()) return std::nullopt;
  return seconds;
}

const QVector<ApplicationDetail>& ShownList::rows() const { return sidebar_->wholeData; }
const QList<QUrl>& ShownList::bundles() const { return sidebar_->urlss; }

// True when the list has a row for each of the sidebar's and its first row, in sight, its cell.
bool ShownList::showsRows() const {
  const BlockAppsViewController* screen = sidebar_->blockAppsVC.get();
  QTableWidget* table = screen ? screen->blockAppsTableView.data() : nullptr;
  bool shown = table && table->isVisible() && table->rowCount() == sidebar_->wholeData.size();
  if (shown && table->rowCount() > 0) {
    const auto* cell = qobject_cast<const AppsTableCell*>(table->cellWidget(0, 0));
    shown = cell && cell->isVisible() && cell->appName->text() == sidebar_->wholeData.first().name;
  }
  if (!shown) {
    std::fprintf(stderr, "the application block list did not show the sidebar's %lld rows\n",
                 static_cast<long long>(sidebar_->wholeData.size()));
  }
  return shown;
}

BareTimes timeBareTableShown(const QVector<ApplicationDetail>& shown, const QList<QUrl>& bundles) {
  const QVector<ApplicationDetail> rows = withNewIcons(shown, bundles);
  QWidget window;
  window.resize(mainWindowSize);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  DrawWatch windowDrawn(isWindow(&window));
  window.show();
  runUntil([&] { return windowDrawn.drawn(); });

  QTableWidget* table = nullptr;
  const auto fill = [&] {
    table->clearContents();
    table->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
      auto* item = new QTableWidgetItem(rows.at(row).icon, rows.at(row).name);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
      table->setItem(row, 0, item);
    }
  };
  DrawWatch tableDrawn([&](const QObject* object) { return table && object == table->viewport(); });
  BareTimes times;
  times.first = timeUntilDrawn(tableDrawn, [&] {
    table = new QTableWidget(0, 1);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->setIconSize(QSize(iconSide, iconSide));
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setShowGrid(false);
    fill();
    layout->addWidget(table);
  });
  // Shown again: the table hidden (the window drawn without it), then filled and shown.
  table->hide();
  timeUntilDrawn(windowDrawn, [&] { window.update(); });
  times.again = timeUntilDrawn(tableDrawn, [&] {
    fill();
    table->show();
  });
  return times;
}

}  // namespace bench
