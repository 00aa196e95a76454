#include "platform/Window.h"

#include "platform/Application.h"
#include "platform/LabelAccentRoom.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace platform {

namespace {

// The frame the window system draws around a window; none before it has framed the window.
QMargins frameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect inner = window->geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  keepRoomForCapitalAccents();
  Application::shared().windowCreated(this);
}

Window::~Window() {
  // A presented sheet is a Qt child, deleted later by QWidget's destructor; its link back is cut
  // first. Completions still queued do not run.
  for (auto& pending : sheets_) {
    if (pending.window) pending.window->sheetParent_ = nullptr;
  }
  detachContentView();
  Application::shared().windowDestroyed(this);
}

void Window::detachContentView() {
  if (!content_) return;
  if (content_->isViewLoaded()) {
    QWidget* view = content_->view();
    layout()->removeWidget(view);
    view->hide();
    // Without a parent, the view is not deleted along with this window.
    view->setParent(nullptr);
  }
  // content_ is already empty when notifyDisappear runs, so code called from there finds no
  // content.
  auto old = std::move(content_);
  content_.reset();
  if (old->isAppeared()) old->notifyDisappear();
}

void Window::setContentViewController(ViewControllerPtr controller) {
  if (controller == content_) return;
  // Keep the old controller alive until its view has left the window.
  auto old = content_;
  detachContentView();
  content_ = std::move(controller);
  if (!content_) return;
  QWidget* view = content_->view();
  layout()->addWidget(view);
  view->show();
  // In a hidden window, showEvent sends this later.
  if (isVisible()) content_->notifyAppear();
}

void Window::setFixedContentSize(const QSize& size) {
  setMinimumSize(size);
  setMaximumSize(size);
  resize(size);
}

// A window fits the screen it is on. The screen's available area holds the window's content, at
// its own size where that fits, with its frame: the frame's side edges, a few pixels wide, may
// only reach past the area's sides when the content takes the area's whole width. Before the
// window system has framed the window, the frame of a window it framed before stands in for its
// own. `place` moves it into the area, else the window system is to place it.
void Window::fitOnScreen(QScreen* screen, bool place) {
  if (!screen || fitting_) return;
  fitting_ = true;
  fittedFrame_ = frameMargins(this);
  QMargins frame = fittedFrame_;
  for (const Window* other : Application::shared().windows()) {
    if (!frame.isNull()) break;
    if (other != this && other->isVisible()) frame = frameMargins(other);
  }
  const QRect area = screen->availableGeometry();
  const QSize room(area.width(), area.height() - frame.top() - frame.bottom());
  if (!room.isEmpty()) {
    const QSize fitting = size().boundedTo(room);
    if (fitting != size()) {
      setMinimumSize(minimumSize().boundedTo(fitting));
      resize(fitting);
    }
    if (place) {
      // The content's left edge: the frame's inside the area where it fits, else the area's.
      const int left = area.left() + std::min(frame.left(), area.width() - width());
      const int right = std::max(left, area.right() + 1 - width() - frame.right());
      const int top = area.top() + frame.top();
      const int bottom = std::max(top, area.bottom() + 1 - frame.bottom() - height());
      const QRect inside(QPoint(std::clamp(geometry().left(), left, right),
                                std::clamp(geometry().top(), top, bottom)),
                         size());
      if (inside != geometry()) setGeometry(inside);
    }
  }
  fitting_ = false;
}

void Window::makeKeyAndOrderFront() {
  orderFront();
  activateWindow();
}

void Window::orderFront() {
  // A sheet brings its parent forward instead, so one still waiting cannot show itself out of
  // turn.
  if (sheetParent_) {
    sheetParent_->orderFront();
    return;
  }
  show();
  raise();
  Application::shared().windowOrderedFront(this);
}

void Window::orderFrontRegardless() { orderFront(); }

void Window::orderOut() { hide(); }

void Window::beginSheet(Window* sheet, SheetCompletion completion) {
  if (!sheet || sheet == this) return;
  for (const auto& pending : sheets_) {
    if (pending.window == sheet) return;
  }
  sheets_.append({sheet, std::move(completion)});
  sheet->sheetParent_ = this;
  if (sheets_.size() == 1) presentSheet(sheet);
}

void Window::presentSheet(Window* sheet) {
  // Changing the parent hides the sheet, and modality takes effect only at the next show, so both
  // precede show().
  sheet->setParent(this, Qt::Dialog);
  sheet->setWindowModality(Qt::WindowModal);
  const QSize size = sheet->testAttribute(Qt::WA_Resized)
                         ? sheet->size()
                         : sheet->sizeHint().expandedTo(sheet->minimumSize());
  sheet->resize(size);
  // A parent at (100, 100) sized 800x600 has its center at (499, 399); a 400x200 sheet goes to
  // (299, 299).
  sheet->move(geometry().center() - QPoint(size.width() / 2, size.height() / 2));
  sheet->show();
  sheet->raise();
}

void Window::endSheet(Window* sheet, int returnCode) {
  for (int i = 0; i < sheets_.size(); ++i) {
    if (sheets_[i].window != sheet) continue;
    // Ending a waiting sheet, at index 1 or later, leaves the attached one in place.
    const bool wasAttached = i == 0;
    // Taken off the queue before the completion runs, so a repeated endSheet from there finds no
    // entry.
    PendingSheet ended = sheets_.takeAt(i);
    if (sheet) {
      sheet->hide();
      sheet->setWindowModality(Qt::NonModal);
      sheet->setParent(nullptr, Qt::Window);
      sheet->sheetParent_ = nullptr;
    }
    if (ended.completion) ended.completion(returnCode);
    if (wasAttached) presentNextSheet();
    if (sheet && sheet->releasedWhenClosed_) sheet->deleteLater();
    return;
  }
}

// Entries whose window was destroyed are dropped without running their completions.
void Window::presentNextSheet() {
  while (!sheets_.isEmpty() && !sheets_.first().window) sheets_.removeFirst();
  if (!sheets_.isEmpty()) presentSheet(sheets_.first().window);
}

Window* Window::attachedSheet() const {
  for (const auto& pending : sheets_) {
    if (pending.window) return pending.window;
  }
  return nullptr;
}

QList<Window*> Window::sheets() const {
  QList<Window*> result;
  for (const auto& pending : sheets_) {
    if (pending.window) result.append(pending.window);
  }
  return result;
}

void Window::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    // The screen its own place is on, if it has one. The window system places the others: their
    // first move after this is that placement.
    const bool placed = testAttribute(Qt::WA_Moved);
    const bool framed = !frameMargins(this).isNull();
    QScreen* opening = placed ? QGuiApplication::screenAt(geometry().center()) : nullptr;
    fitOnScreen(opening ? opening : screen(), placed || framed);
    awaitingPlacement_ = !placed;
  }
  QWidget::showEvent(event);
  if (content_) content_->notifyAppear();
}

void Window::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Placed or framed by the window system since it was fitted: fitted again. The user's own
  // moves, which leave the frame as it was, are left alone.
  const bool placement = std::exchange(awaitingPlacement_, false);
  if (isVisible() && (placement || frameMargins(this) != fittedFrame_)) fitOnScreen(screen(), true);
}

void Window::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) fitOnScreen(screen(), true);
}

void Window::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (content_) content_->notifyDisappear();
}

void Window::closeEvent(QCloseEvent* event) {
  // Only the window system's close (the frame's button) is spontaneous.
  if (event->spontaneous() && closeButtonAction) {
    event->ignore();
    // On a later turn: the action may close this window itself, which Qt refuses while the
    // close event is still being handled.
    QTimer::singleShot(0, this, [this] {
      // Runs a copy, since the member dies with the window.
      if (const auto action = closeButtonAction) action();  // may release this window
    });
    return;
  }
  // Closing a sheet ends it, so that the sheets waiting behind it come forward.
  if (sheetParent_) sheetParent_->endSheet(this);
  // A sheet was just hidden by endSheet, so this is false for it and windowClosed is not called.
  const bool wasShownOnItsOwn = isVisible() && !isSheet();
  emit willClose();
  QWidget::closeEvent(event);
  if (event->isAccepted() && wasShownOnItsOwn) {
    hide();
    Application::shared().windowClosed(this);
  }
  if (event->isAccepted() && releasedWhenClosed_ && !isSheet()) deleteLater();
}

void Window::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Losing activation sends this event too; only gaining it counts.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    Application::shared().windowOrderedFront(this);
  }
}

}  // namespace platform
