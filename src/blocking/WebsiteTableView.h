#pragma once

#include <QTableWidget>
#include <optional>

// The table of the website block list. The table lays its rows out again after rows come or go,
// and would then repaint every row in sight; here only the rows from the first changed one down
// are repainted, since those above it neither move nor change. A row appended out of sight thus
// repaints no row, only the scroll bar whose range grew.
class WebsiteTableView : public QTableWidget {
  Q_OBJECT

 public:
  WebsiteTableView(int rows, int columns, QWidget* parent = nullptr);

  // A row was inserted or removed at `row`: the next layout repaints from that row down.
  void rowsChangedFrom(int row);

  void doItemsLayout() override;

 private:
  std::optional<int> changedFrom_;
};
