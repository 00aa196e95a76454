#pragma once

// The application block list shown, and its floor. Each is timed the first time (the screen made
// and shown by the home screen's sidebar, the bare table made and shown) and again (the screen
// shown once more after another option, the bare table filled and shown once more after it was
// hidden), each from the step until the window has drawn the table.

#include "blocking/ApplicationDetail.h"

#include <QList>
#include <QUrl>
#include <QVector>
#include <memory>
#include <optional>

class SidebarViewController;
class QAbstractButton;
namespace platform {
class SplitViewController;
class Window;
}  // namespace platform

namespace bench {

// The real home screen (the sidebar, which lists the installed applications as it loads, and the
// protection screen) in a window of the main window's size, shown.
class ShownList {
 public:
  // Nothing when the home screen cannot be made (said on standard error).
  static std::unique_ptr<ShownList> open();
  ~ShownList();

  // The list shown the first time: the sidebar makes the screen anew (the one it made before is
  // let go), over its rows with their icons read anew, none drawn yet; then its option 2, the
  // application block list, is chosen. Seconds; nothing when the list did not show the sidebar's
  // rows (said on standard error).
  std::optional<double> first();
  // Option 1, then option 2 again (timed).
  std::optional<double> again();

  const QVector<ApplicationDetail>& rows() const;
  const QList<QUrl>& bundles() const;

 private:
  ShownList() = default;
  bool showsRows() const;

  std::shared_ptr<platform::SplitViewController> home_;
  std::unique_ptr<platform::Window> window_;
  std::shared_ptr<SidebarViewController> sidebar_;
  QAbstractButton* protection_ = nullptr;
  QAbstractButton* list_ = nullptr;
};

struct BareTimes {
  double first = 0;  // seconds
  double again = 0;
};

// The floor: a bare Qt table of the same rows (each its icon at 32 by 32 pixels, its name and an
// unticked check box, 47 pixels high) made in a window of the main window's size and shown;
// then hidden, and filled and shown once more. The icons are read anew from the same bundles, so
// that none is drawn yet.
BareTimes timeBareTableShown(const QVector<ApplicationDetail>& rows, const QList<QUrl>& bundles);

}  // namespace bench
