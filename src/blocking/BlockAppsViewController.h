#pragma once

#include "blocking/ApplicationDetail.h"
#include "platform/NotificationCenter.h"
#include "platform/ViewController.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QTableWidget>
#include <QVector>
#include <memory>

class AppDelegate;
class AppsTableCell;
class FAQWC;
class VerifyPin;
namespace platform {
class Workspace;
}

// The application block-list screen: one row per installed application with its icon, its
// name and a switch (on: blocked, by its name or by its bundle identifier). Blocking is
// immediate; unblocking asks for the PIN first while PIN protection is on. Keeps the stored
// block list and the blocked applications' identifiers, and watches activations of the
// applications switched on here.
class BlockAppsViewController : public platform::ViewController {
  Q_OBJECT

 public:
  BlockAppsViewController();
  ~BlockAppsViewController() override;

  QPointer<QTableWidget> blockAppsTableView;
  QPointer<QScrollArea> tableScrollView;
  QPointer<QFrame> tableBox;
  int tableBoxHeight = 0;
  QPointer<QLabel> lblBlockApps;
  std::unique_ptr<platform::Workspace> shared;
  // The rows; the sidebar hands over its list of installed applications.
  QVector<ApplicationDetail> wholeData;
  // The screen's copy of the stored block list.
  QStringList blockedAppDetails;
  // The screen's copy of the stored identifiers of the blocked applications.
  QStringList blockedAppIdentifiers;
  std::shared_ptr<VerifyPin> verifyPinWC;
  QPointer<AppDelegate> appDel;

  // The state to apply to the waiting switch, and that switch.
  bool blockStatus = false;
  QPointer<QAbstractButton> blockAppSwitch;
  std::shared_ptr<FAQWC> wc;

  // Table data source: the number of rows and the cell of one row.
  int numberOfRowsInTableView() const;
  AppsTableCell* viewForRow(int row);

  // The action of every row's switch.
  void switchAppBlockUnblock(QAbstractButton* sender);
  // Applies a switch's new state (on: the application is blocked).
  void toggleAppBlock(QAbstractButton* appSwitch, bool isOn);
  // A cancelled PIN check turns the waiting switch on again.
  void updateSwitchStateWithNotification(const platform::Notification& notification);
  // Application activations: quits the applications switched on here.
  void printMe(const platform::Notification& notification);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes the table's rows anew from wholeData (when the view loads and each time it is shown),
  // unless they were made from the same list and block list.
  void reloadRows();
  // Applies a switch's new state to the blocked identifiers, for the application of `row`;
  // unblocking it also takes off the block list the other names it is listed under. Whether it
  // is listed under other names.
  bool toggleIdentifierBlock(const ApplicationDetail& row, bool isOn);
  // Makes the cells of the rows in sight that have none yet: a row's cell is made when the row
  // first comes into sight (the list is shown, scrolled or made taller), and kept until the rows
  // are made anew.
  void showRowsInSight();
  // The switch the screen starts with: it belongs to no row.
  std::unique_ptr<QAbstractButton> freshSwitch_;
  // The list and the block list (names and identifiers) that the table's rows were made from.
  QVector<ApplicationDetail> rowsMadeFrom_;
  QStringList rowsMadeWith_;
  QStringList rowsMadeWithIdentifiers_;
};
