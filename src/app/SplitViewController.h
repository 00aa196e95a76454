#pragma once

#include "platform/SplitViewController.h"

// The home screen: the sidebar on the left and the content pane on the right, which starts on
// the protection screen. The divider is hidden and cannot be dragged.
class SplitViewController : public platform::SplitViewController {
  Q_OBJECT

 public:
  SplitViewController();

  QRect effectiveRectForDrawnRect(const QRect& proposedEffectiveRect, const QRect& drawnRect,
                                  int dividerIndex) override;
  bool shouldHideDividerAtIndex(int dividerIndex) override;

 protected:
  void viewDidLoad() override;
};
