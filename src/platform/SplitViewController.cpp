/*
 * Shows the views of a list of items side by side in a QSplitter. Items may be added before the
 * splitter exists: they are then only stored, and viewDidLoad puts their views in. Later changes
 * go to the list, the child controllers and the splitter together, and end in updateDividers,
 * which relies on widget i belonging to item i.
 */
#include "platform/SplitViewController.h"

#include <QSplitter>
#include <algorithm>
#include <utility>

namespace platform {

SplitViewController::SplitViewController() = default;

void SplitViewController::loadView() {
  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->setChildrenCollapsible(false);
  setView(splitter_);
}

void SplitViewController::viewDidLoad() {
  for (const auto& item : items_) splitter_->addWidget(item->viewController->view());
  updateDividers();
}

void SplitViewController::addSplitViewItem(std::shared_ptr<SplitViewItem> item) {
  if (!item || !item->viewController) return;
  addChildViewController(item->viewController);
  items_.push_back(item);
  if (splitter_) {
    splitter_->addWidget(item->viewController->view());
    updateDividers();
    if (isAppeared()) item->viewController->notifyAppear();
  }
}

void SplitViewController::removeSplitViewItem(const std::shared_ptr<SplitViewItem>& item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  // Holds the item through the rest of the removal, even if the caller's reference is to the list
  // element just erased.
  auto keep = *it;
  items_.erase(it);
  if (keep->viewController->isViewLoaded()) {
    QWidget* view = keep->viewController->view();
    view->hide();
    // Without a parent the view leaves the splitter and would be a window of its own, so it is
    // hidden first.
    view->setParent(nullptr);
  }
  removeChildViewController(keep->viewController.get());
  if (splitter_) updateDividers();
}

void SplitViewController::replaceSplitViewItem(const std::shared_ptr<SplitViewItem>& old,
                                               std::shared_ptr<SplitViewItem> item) {
  auto it = std::find(items_.begin(), items_.end(), old);
  if (it == items_.end() || !item || !item->viewController) return;
  auto keep = std::exchange(*it, item);
  const int index = static_cast<int>(it - items_.begin());
  QWidget* oldView = keep->viewController->isViewLoaded() ? keep->viewController->view() : nullptr;
  removeChildViewController(keep->viewController.get());
  addChildViewController(item->viewController);
  if (!splitter_) return;
  QWidget* view = item->viewController->view();
  const int at = oldView ? splitter_->indexOf(oldView) : -1;
  // replaceWidget gives the new view the place and size of the old one and unparents the old. If
  // the old view is not in the splitter, the new one is inserted at the item's index instead.
  if (at >= 0 && splitter_->replaceWidget(at, view)) {
    oldView->hide();
  } else {
    splitter_->insertWidget(index, view);
  }
  updateDividers();
  if (isAppeared()) item->viewController->notifyAppear();
}

QRect SplitViewController::effectiveRectForDrawnRect(const QRect& proposedEffectiveRect,
                                                     const QRect&, int) {
  return proposedEffectiveRect;
}

bool SplitViewController::shouldHideDividerAtIndex(int) { return false; }

// Must run after every change of items, with the splitter made. Three widgets have dividers 0 and
// 1, which are handles 1 and 2; handle 0 is never shown by Qt.
void SplitViewController::updateDividers() {
  for (int i = 0; i < splitter_->count(); ++i) {
    // Set for each widget, this overrides the general ban on collapsing made in loadView.
    splitter_->setCollapsible(i, i < static_cast<int>(items_.size()) && items_[i]->canCollapse);
  }
  // Divider i sits between widget i and widget i + 1; Qt keeps it as the handle of widget i + 1.
  for (int divider = 0; divider + 1 < splitter_->count(); ++divider) {
    QSplitterHandle* handle = splitter_->handle(divider + 1);
    const QRect drawn = handle->geometry();
    const QRect effective = effectiveRectForDrawnRect(drawn, drawn, divider);
    // An empty effective rectangle means the divider cannot be dragged, and the plain arrow shows
    // it.
    handle->setEnabled(!effective.isEmpty());
    handle->setCursor(effective.isEmpty() ? Qt::ArrowCursor : Qt::SplitHCursor);
    if (shouldHideDividerAtIndex(divider)) handle->setFixedWidth(0);
  }
}

}  // namespace platform
