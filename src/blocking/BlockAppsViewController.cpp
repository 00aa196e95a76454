#include "blocking/BlockAppsViewController.h"

#include "app/AppDelegate.h"
#include "blocking/ApplicationBlocker.h"
#include "blocking/AppsTableCell.h"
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
#include <QGraphicsDropShadowEffect>
#include <QHeaderView>
#include <QVBoxLayout>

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
  blockAppSwitch = freshSwitch_.get();
}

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

  tableScrollView->setStyleSheet(QStringLiteral(
      "QScrollArea#tableScrollView { background: transparent; border-radius: 12px; }"));
  auto* shadow = new QGraphicsDropShadowEffect(tableBox);
  shadow->setOffset(0, 2);  // downwards, as (0, -2) is in the Mac's upward coordinates
  shadow->setBlurRadius(3);
  shadow->setColor(Qt::lightGray);
  tableBox->setGraphicsEffect(shadow);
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
  const int rows = numberOfRowsInTableView();
  blockAppsTableView->clearContents();
  blockAppsTableView->setRowCount(rows);
  for (int row = 0; row < rows; ++row) blockAppsTableView->setCellWidget(row, 0, viewForRow(row));
}

void BlockAppsViewController::switchAppBlockUnblock(QAbstractButton* sender) {
  if (!sender) return;
  pendingPinAction = PendingPinAction::unblockApp;
  blockAppSwitch = sender;
  diagnostics::line(QStringLiteral("Switch Tapped - %1").arg(switchTag(sender)));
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
