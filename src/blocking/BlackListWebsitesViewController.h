#pragma once

#include "blocking/BlockWebsiteModels.h"
#include "platform/LayoutConstraint.h"
#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <deque>
#include <memory>
#include <optional>

class AppDelegate;
class VerifyPin;

// The records the website block list shows, in order: replaced by the list fetch, extended by
// an add, shortened by an unblock. Kept for the whole run; used on the main thread only. A
// deque, so that removing one of the first rows (those in sight) moves only the records
// before it.
extern std::deque<BlockData> blackListWebsites;

// The website block-list screen: the user's blocked domains, one ticked check box per row
// (unticking one unblocks the domain, after the PIN check while PIN protection is on), and a
// field with an Add button.
class BlackListWebsitesViewController : public platform::ViewController {
  Q_OBJECT

 public:
  // Every row is this tall; the list box shows at most eight rows.
  static constexpr int rowHeight = 47;

  BlackListWebsitesViewController();
  ~BlackListWebsitesViewController() override;

  QPointer<QTableWidget> blackListWebsiteTableView;
  // Holds the table, which scrolls by itself.
  QPointer<QFrame> tableScrollView;
  QPointer<QFrame> tableBox;
  QPointer<platform::LayoutConstraint> tableBoxHeight;
  QPointer<QLineEdit> websiteTF;
  QPointer<QLabel> lblBlockListWebsite;
  QPointer<QLabel> lblAddWebsiteURL;
  QPointer<QPushButton> btnADD;
  QPointer<AppDelegate> appDel;
  const std::shared_ptr<VerifyPin> verifyPinWC;

  // The id of the record whose check box was clicked last, and that check box.
  std::optional<qint64> domainID;
  QPointer<QAbstractButton> websiteCheckbox;

  void setTableHeight();
  void updateTableVisibility();
  void checkBoxActionWithCheckBox(QAbstractButton* checkBox);
  // Removes the record of that check box's row; a check box that stands in no row removes
  // nothing.
  void removeWebsiteRow(QAbstractButton* checkBox);
  void updateCheckboxStateWithNotification(const platform::Notification& notification);
  void btnAddAction(QObject* sender);
  void applyLocalizedTexts();

  // The table's data source: the number of rows and the view of one row (none when the table
  // gives no cell).
  int numberOfRows() const;
  QWidget* viewForRow(int row);
  // Rebuilds the rows from blackListWebsites. As any table does, it asks for the views of the
  // rows in sight, and for the others' as they come into sight.
  void reloadData();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;

 private:
  std::weak_ptr<BlackListWebsitesViewController> weakSelf();
  // A new cell for the identifier, or none.
  QWidget* makeView(const QString& identifier);
  void sendUnblock(QAbstractButton* checkBox);
  // One record appended, or the record at a row removed: only that row of the table changes,
  // and the rows in sight show their boxes ticked, as after a reload.
  void appendRow();
  void removeRow(int row);
  void tickRowsInSight();
  // Gives each row in sight its view, and lets go of the views of rows out of sight (but a box
  // that is unticked, or was clicked last, keeps its row's view: something waits on it).
  void showRowsInSight();
  bool eventFilter(QObject* watched, QEvent* event) override;

  // The row of each view in the table, kept up to date as rows come and go.
  QHash<const QWidget*, QPersistentModelIndex> rowOfView_;
  bool showingRows_ = false;

  // Stands in websiteCheckbox until a row's check box is clicked; it is in no window.
  std::unique_ptr<QAbstractButton> placeholderCheckbox_;
};
