#pragma once

#include <QTableWidget>
#include <optional>

// The table of the website block list. The table lays its rows out again after rows come or go,
// and would then repaint every row in sight; here a change repaints only what it changes. The
// rows above the changed one neither move nor change and are not drawn again; after one row is
// removed, the rows below it move up with their pixels, and only the row that takes its place
// and the strip at the bottom are drawn; a row appended out of sight draws no row, only the
// scroll bar whose range grew, and that only when it looks different.
class WebsiteTableView : public QTableWidget {
  Q_OBJECT

 public:
  WebsiteTableView(int rows, int columns, QWidget* parent = nullptr);

  // A row was inserted, or removed, at `row`: the next layout repaints from that row down
  // (after a single removal, by moving the pixels of the rows below).
  void rowInsertedAt(int row);
  void rowRemovedAt(int row);

  void doItemsLayout() override;

 private:
  std::optional<int> changedFrom_;
  int changes_ = 0;
  bool removedOne_ = false;
};
