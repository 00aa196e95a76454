/*
 * Fixes the home screen's two panes once the view has loaded: neither can collapse, and the second
 * is replaced by a newly made protection screen. Both divider overrides call the base version,
 * drop its answer and return a fixed one.
 */
#include "app/SplitViewController.h"

#include "protection/ProtectionViewController.h"
#include "platform/Window.h"

SplitViewController::SplitViewController() = default;

void SplitViewController::viewDidLoad() {
  platform::SplitViewController::viewDidLoad();
  if (platform::Window* w = window()) w->setMovable(true);
  for (const auto& item : splitViewItems()) item->canCollapse = false;
  updateDividers();
  // With fewer than two items there is no content pane to replace, and index 1 would be out of
  // range.
  if (splitViewItems().size() < 2) return;
  removeSplitViewItem(splitViewItems()[1]);
  auto protection = std::make_shared<platform::SplitViewItem>();
  protection->viewController = std::make_shared<ProtectionViewController>();
  protection->canCollapse = false;
  addSplitViewItem(protection);
}

QRect SplitViewController::effectiveRectForDrawnRect(const QRect& proposedEffectiveRect,
                                                     const QRect& drawnRect, int dividerIndex) {
  platform::SplitViewController::effectiveRectForDrawnRect(proposedEffectiveRect, drawnRect,
                                                           dividerIndex);
  // An empty rectangle leaves the divider no area to grab.
  return {};
}

bool SplitViewController::shouldHideDividerAtIndex(int dividerIndex) {
  platform::SplitViewController::shouldHideDividerAtIndex(dividerIndex);
  return true;
}
