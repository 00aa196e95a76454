#pragma once

#include "platform/ViewController.h"

#include <QRect>
#include <memory>
#include <vector>

class QSplitter;

namespace platform {

struct SplitViewItem {
  ViewControllerPtr viewController;
  bool canCollapse = true;
};

// A view controller whose view is a split view of its items, side by side.
class SplitViewController : public ViewController {
  Q_OBJECT

 public:
  SplitViewController();

  const std::vector<std::shared_ptr<SplitViewItem>>& splitViewItems() const { return items_; }
  void addSplitViewItem(std::shared_ptr<SplitViewItem> item);
  void removeSplitViewItem(const std::shared_ptr<SplitViewItem>& item);
  // Removes `old` and puts `item` in its place, in one step: the new item's view takes the old
  // one's place and size at once, so the split view never stands without it, to be laid out
  // (and drawn) as narrow as the items left. Nothing happens when `old` is not an item.
  void replaceSplitViewItem(const std::shared_ptr<SplitViewItem>& old,
                            std::shared_ptr<SplitViewItem> item);
  QSplitter* splitView() const { return splitter_; }

  // Split view delegate: the area of a divider in which it can be dragged, and whether it is
  // hidden. The defaults keep the drawn area and show the divider.
  virtual QRect effectiveRectForDrawnRect(const QRect& proposedEffectiveRect,
                                          const QRect& drawnRect, int dividerIndex);
  virtual bool shouldHideDividerAtIndex(int dividerIndex);

  // Applies the items' collapse rules and the delegate's answers to the dividers.
  void updateDividers();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::vector<std::shared_ptr<SplitViewItem>> items_;
  QSplitter* splitter_ = nullptr;
};

}  // namespace platform
