#include "blocking/BlockAppsViewController.h"

#include "app/AppDelegate.h"
#include "blocking/ApplicationBlocker.h"
#include "blocking/AppsTableCell.h"
#include "blocking/BoxShadow.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/PreferenceKeys.h"
#include "pages/FAQWC.h"
#include "pin/PendingPinAction.h"
#include "pin/VerifyPin.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int rowHeight = 47;
}

BlockAppsViewController::BlockAppsViewController()
    : platform::ViewController(QStringLiteral("BlockAppsViewController")),
      shared(std::make_unique<platform::Workspace>()),
      verifyPinWC(std::make_shared<VerifyPin>(QStringLiteral("VerifyPin"))),
      appDel(sharedAppDelegate()),
      wc(std::make_shared<FAQWC>(QStringLiteral("FAQWC"))),
      freshSwitch_(std::make_unique<QCheckBox>()) {
  // Keeps blockAppSwitch non-null until the first click on a row puts that row's switch here.
  blockAppSwitch = freshSwitch_.get();
}

// Defined here because deleting the Workspace held by a unique_ptr needs its full type, which the
// header only declares.
BlockAppsViewController::~BlockAppsViewController() = default;

void BlockAppsViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("BlockAppsViewController"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);

  lblBlockApps = new QLabel(view);
  lblBlockApps->setObjectName(QStringLiteral("lblBlockApps"));
  layout->addWidget(lblBlockApps);

  tableBox = new QFrame(view);
  tableBox->setObjectName(QStringLiteral("tableBox"));
  auto* boxLayout = new QVBoxLayout(tableBox);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  tableScrollView = new QScrollArea(tableBox);
  tableScrollView->setObjectName(QStringLiteral("tableScrollView"));
  tableScrollView->setWidgetResizable(true);
  tableScrollView->setFrameShape(QFrame::NoFrame);
  blockAppsTableView = new QTableWidget(0, 1);
  blockAppsTableView->setObjectName(QStringLiteral("blockAppsTableView"));
  blockAppsTableView->horizontalHeader()->hide();
  blockAppsTableView->horizontalHeader()->setStretchLastSection(true);
  blockAppsTableView->verticalHeader()->hide();
  blockAppsTableView->verticalHeader()->setDefaultSectionSize(rowHeight);
  blockAppsTableView->setSelectionMode(QAbstractItemView::NoSelection);
  blockAppsTableView->setShowGrid(false);
  blockAppsTableView->viewport()->installEventFilter(this);
  connect(blockAppsTableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { showRowsInSight(); });
  tableScrollView->setWidget(blockAppsTableView);
  boxLayout->addWidget(tableScrollView);
  layout->addWidget(tableBox);
  layout->addStretch();
  setView(view);
}

void BlockAppsViewController::viewDidLoad() {
  platform::NotificationCenter::defaultCenter().addObserver(
      this, NotificationName::blockAppSwitchState,
      [this](const platform::Notification& notification) {
        updateSwitchStateWithNotification(notification);
      });
  if (const auto stored =
          platform::UserDefaults::standard().stringArrayForKey(PreferenceKey::blockedAppDetails)) {
    blockedAppDetails = *stored;
  }
  blockedAppIdentifiers = storedBlockedIdentifiers();

  QFont title = QApplication::font();
  title.setPointSizeF(17);
  title.setWeight(QFont::DemiBold);
  lblBlockApps->setFont(title);
  QPalette palette = lblBlockApps->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 217));  // black at alpha 0.85
  lblBlockApps->setPalette(palette);

  // The scroll view's background is clear, so its corners, rounded or not, show nothing. (A
  // style sheet would draw the same, but would also restyle, and so slow down, every row's view
  // made under it.)
  tableScrollView->setAutoFillBackground(false);
  tableScrollView->viewport()->setAutoFillBackground(false);
  // The shadow falls two points below the box (as (0, -2) is in the Mac's upward coordinates);
  // drawn once behind it, rather than the box drawn offscreen and blurred at every showing.
  new BoxShadow(tableBox, QPoint(0, 2), 3, Qt::lightGray);
  tableBoxHeight = 378;
  tableBox->setFixedHeight(tableBoxHeight);

  shared->notificationCenter().addObserver(
      this, platform::Workspace::didActivateApplicationNotification,
      [this](const platform::Notification& notification) { printMe(notification); });
  verifyPinWC->blockAppsViewController = sharedAs<BlockAppsViewController>();
  reloadRows();
}

void BlockAppsViewController::viewWillAppear() {
  lblBlockApps->setText(localized(QStringLiteral("Block Apps")));
  // The rows follow the list the sidebar handed over before showing the screen.
  reloadRows();
}

int BlockAppsViewController::numberOfRowsInTableView() const {
  return static_cast<int>(wholeData.size());
}

AppsTableCell* BlockAppsViewController::viewForRow(int row) {
  auto* cell = new AppsTableCell;
  const ApplicationDetail& detail = wholeData.at(row);
  cell->imgAppLogo->setPixmap(detail.icon.pixmap(32, 32));
  cell->appName->setText(detail.name);
  QCheckBox* appSwitch = cell->appSwitch;
  appSwitch->setChecked(false);
  // The same application under another name shows blocked too: its switch unblocks it.
  if (blockedAppDetails.contains(detail.name) ||
      containsIdentifier(blockedAppIdentifiers, detail.bundleIdentifier)) {
    appSwitch->setChecked(true);
  }
  setSwitchTag(appSwitch, row);
  connect(appSwitch, &QAbstractButton::clicked, this,
          [this, appSwitch] { switchAppBlockUnblock(appSwitch); });
  return cell;
}

void BlockAppsViewController::reloadRows() {
  if (!blockAppsTableView) return;
  // The sidebar hands over the same list each time it shows the screen. While the block list
  // is also as it was when the cells were made, they show what new ones would, and are kept.
  const bool unchanged = rowsMadeFrom_.constData() == wholeData.constData() &&
                         rowsMadeFrom_.size() == wholeData.size() &&
                         rowsMadeWith_ == blockedAppDetails &&
                         rowsMadeWithIdentifiers_ == blockedAppIdentifiers &&
                         blockAppsTableView->rowCount() == numberOfRowsInTableView();
  if (!unchanged) {
    blockAppsTableView->clearContents();
    blockAppsTableView->setRowCount(numberOfRowsInTableView());
    rowsMadeFrom_ = wholeData;
    rowsMadeWith_ = blockedAppDetails;
    rowsMadeWithIdentifiers_ = blockedAppIdentifiers;
  }
  showRowsInSight();
}

void BlockAppsViewController::showRowsInSight() {
  QTableWidget* table = blockAppsTableView;
  if (!table || table->rowCount() == 0) return;
  // Before the table is laid out its viewport may not have its size yet: the rows that the box
  // can show count as in sight.
  const int first = std::max(0, table->rowAt(0));
  const int height =
      std::max(table->viewport()->height(), tableBoxHeight - 2 * table->frameWidth());
  const int top = table->rowViewportPosition(first);
  const int last = std::min(table->rowCount() - 1, first + (height - 1 - top) / rowHeight);
  for (int row = first; row <= last; ++row) {
    if (table->cellWidget(row, 0)) continue;
    AppsTableCell* cell = viewForRow(row);
    // In its row before it joins the table: shown where a new view starts, at the top, it would
    // draw over the first row until the table lays its rows out.
    cell->setGeometry(table->columnViewportPosition(0), table->rowViewportPosition(row),
                      table->columnWidth(0), table->rowHeight(row));
    table->setCellWidget(row, 0, cell);
  }
}

bool BlockAppsViewController::eventFilter(QObject* watched, QEvent* event) {
  if (blockAppsTableView && watched == blockAppsTableView->viewport() &&
      event->type() == QEvent::Resize) {
    showRowsInSight();
  }
  return platform::ViewController::eventFilter(watched, event);
}

void BlockAppsViewController::switchAppBlockUnblock(QAbstractButton* sender) {
  if (!sender) return;
  pendingPinAction = PendingPinAction::unblockApp;
  blockAppSwitch = sender;
  diagnostics::line(QStringLiteral("Switch Tapped - %1").arg(switchTag(sender)));
  // The button has already changed when clicked arrives, so this is the state the user asked for:
  // checked means block, which needs no PIN.
  if (sender->isChecked()) {
    blockStatus = true;
    toggleAppBlock(sender, true);
    return;
  }
  if (!platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinEnable)) {
    toggleAppBlock(sender, false);
    return;
  }
  // The switch stays off while the PIN check is open; the check applies it or cancels.
  if (appDel && appDel->mainWindow) appDel->mainWindow->beginSheet(verifyPinWC->window());
  blockStatus = false;
}

void BlockAppsViewController::toggleAppBlock(QAbstractButton* appSwitch, bool isOn) {
  if (!appSwitch) return;
  if (isOn) appSwitch->setChecked(true);
  const int tag = switchTag(appSwitch);
  diagnostics::line(QStringLiteral("Switch Tapped - %1").arg(tag));
  if (tag < 0 || tag >= wholeData.size()) return;
  ApplicationDetail& row = wholeData[tag];
  const QString name = row.name;
  if (isOn) {
    if (!blockedAppDetails.contains(name)) blockedAppDetails.append(name);
  } else {
    blockedAppDetails.removeAll(name);
  }
  const bool listedUnderOtherNames = toggleIdentifierBlock(row, isOn);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObject(PreferenceKey::blockedAppDetails, blockedAppDetails);
  defaults.synchronize();
  storeBlockedIdentifiers(blockedAppIdentifiers);
  row.state = isOn;
  quitApplication(name);
  diagnostics::line(row.description());
  // The switches of its other rows follow, once this switch's own signal is over.
  if (listedUnderOtherNames) {
    platform::MainQueue::async([self = QPointer<BlockAppsViewController>(this)] {
      if (self) self->reloadRows();
    });
  }
}

bool BlockAppsViewController::toggleIdentifierBlock(const ApplicationDetail& row, bool isOn) {
  const QString& identifier = row.bundleIdentifier;
  if (identifier.isEmpty()) return false;
  if (isOn && !containsIdentifier(blockedAppIdentifiers, identifier))
    blockedAppIdentifiers.append(identifier);
  if (!isOn) {
    blockedAppIdentifiers.removeIf(
        [&](const QString& blocked) { return sameIdentifier(blocked, identifier); });
  }
  bool listedUnderOtherNames = false;
  for (const ApplicationDetail& other : std::as_const(wholeData)) {
    if (&other == &row || !sameIdentifier(other.bundleIdentifier, identifier)) continue;
    listedUnderOtherNames = true;
    // Unblocked is the application, under each name it is listed with.
    if (!isOn) blockedAppDetails.removeAll(other.name);
  }
  return listedUnderOtherNames;
}

void BlockAppsViewController::updateSwitchStateWithNotification(
    const platform::Notification& notification) {
  const QVariant& object = notification.object;
  // Only a true of type Bool turns the switch back on; a false, a missing object or a value of
  // another type is ignored.
  if (object.typeId() != QMetaType::Bool || !object.toBool()) return;
  toggleAppBlock(blockAppSwitch, true);
}

void BlockAppsViewController::printMe(const platform::Notification& notification) {
  // Copies: the rows may be handed over again while a window comes forward.
  QStringList names;
  QStringList identifiers;
  for (const ApplicationDetail& row : std::as_const(wholeData)) {
    if (!row.state) continue;
    names.append(row.name);
    identifiers.append(row.bundleIdentifier);
  }
  for (const QString& name : namesToQuit(notification, names, identifiers)) {
    quitApplication(name);
    if (wc) showBlockPageWindow(*wc, false);
  }
}
