/*
 * Shows the blocked websites, one ticked row each, and keeps the server, a global list and the
 * table in step. The list is fetched as the screen loads; adding a site or unticking one sends a
 * request, and an accepted reply changes first the list and then the table. That order matters,
 * because row views are built from the list, and record n belongs to row n. Views are made just
 * for rows near the visible part, so showRowsInSight runs again after a change, a scroll or a
 * resize.
 */
#include "blocking/BlackListWebsitesViewController.h"

#include "service/ReplyAcceptance.h"

#include "app/AppDelegate.h"
#include "blocking/BoxShadow.h"
#include "blocking/WebsiteTableCell.h"
#include "blocking/WebsiteTableView.h"
#include "common/Alerts.h"
#include "common/Diagnostics.h"
#include "common/Localization.h"
#include "common/MessageTexts.h"
#include "common/PreferenceKeys.h"
#include "pin/PendingPinAction.h"
#include "pin/VerifyPin.h"
#include "platform/UserDefaults.h"
#include "service/ApiManager.h"
#include "service/CommonWS.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

// Row n of the table shows element n. The list is global and outlives a screen, so an accepted
// list or add reply still updates it after the screen that asked has gone.
std::deque<BlockData> blackListWebsites;

namespace {

// The list box: 47 points per row plus 2, at most eight rows.
constexpr int maximumBoxHeight = 378;
constexpr int boxHeightLimit = 375;

const QString listDecodingError =
    QStringLiteral("============ Error decoding model response ==============");
const QString unblockDecodingError =
    QStringLiteral("========= Error decoding model response ============");

template <class Model>
QString describe(const std::optional<Model>& model) {
  return model ? model->description() : QStringLiteral("nil");
}

// The pieces of a text split at every "/", as a list literal for the diagnostic line.
QString describePieces(const QStringList& pieces) {
  QStringList quoted;
  for (const QString& piece : pieces) quoted << u'"' + piece + u'"';
  return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

}  // namespace

BlackListWebsitesViewController::BlackListWebsitesViewController()
    : platform::ViewController(QStringLiteral("BlackListWebsitesViewController")),
      appDel(sharedAppDelegate()),
      verifyPinWC(std::make_shared<VerifyPin>(QStringLiteral("VerifyPin"))),
      placeholderCheckbox_(std::make_unique<QCheckBox>()) {
  // Until a row's box is clicked, websiteCheckbox points at a box that stands in no row, so a
  // request to put the tick back changes nothing on the screen.
  websiteCheckbox = placeholderCheckbox_.get();
}

BlackListWebsitesViewController::~BlackListWebsitesViewController() = default;

// Locks the base class's weak pointer and casts it down to this type. The result is empty while no
// shared_ptr owns the controller, as during construction, so verifyPinWC gets its link in
// viewDidLoad.
std::weak_ptr<BlackListWebsitesViewController> BlackListWebsitesViewController::weakSelf() {
  return std::dynamic_pointer_cast<BlackListWebsitesViewController>(weak_from_this().lock());
}

void BlackListWebsitesViewController::loadView() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("BlackListWebsitesViewController"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);

  lblBlockListWebsite = new QLabel(view);
  lblBlockListWebsite->setObjectName(QStringLiteral("lblBlockListWebsite"));
  layout->addWidget(lblBlockListWebsite);

  tableBox = new QFrame(view);
  tableBox->setObjectName(QStringLiteral("tableBox"));
  auto* box = new QVBoxLayout(tableBox);
  box->setContentsMargins(0, 0, 0, 0);
  tableScrollView = new QFrame(tableBox);
  tableScrollView->setObjectName(QStringLiteral("tableScrollView"));
  auto* scroll = new QVBoxLayout(tableScrollView);
  scroll->setContentsMargins(0, 0, 0, 0);
  blackListWebsiteTableView = new WebsiteTableView(0, 1, tableScrollView);
  blackListWebsiteTableView->setObjectName(QStringLiteral("blackListWebsiteTableView"));
  blackListWebsiteTableView->horizontalHeader()->hide();
  blackListWebsiteTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  blackListWebsiteTableView->verticalHeader()->hide();
  // Rows must keep one fixed height: setTableHeight and showRowsInSight both calculate with
  // rowHeight and never measure a row.
  blackListWebsiteTableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  blackListWebsiteTableView->verticalHeader()->setDefaultSectionSize(rowHeight);
  blackListWebsiteTableView->setSelectionMode(QAbstractItemView::NoSelection);
  blackListWebsiteTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  blackListWebsiteTableView->setShowGrid(false);
  blackListWebsiteTableView->setFrameShape(QFrame::NoFrame);
  scroll->addWidget(blackListWebsiteTableView);
  // A taller viewport brings more rows into sight without any scrolling, so its resize events are
  // watched as well as the scroll bar.
  blackListWebsiteTableView->viewport()->installEventFilter(this);
  connect(blackListWebsiteTableView->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { showRowsInSight(); });
  box->addWidget(tableScrollView);
  layout->addWidget(tableBox);
  tableBoxHeight = new platform::LayoutConstraint(
      tableBox, platform::LayoutConstraint::Attribute::height, maximumBoxHeight, view);
  tableBoxHeight->setObjectName(QStringLiteral("tableBoxHeight"));

  lblAddWebsiteURL = new QLabel(view);
  lblAddWebsiteURL->setObjectName(QStringLiteral("lblAddWebsiteURL"));
  layout->addWidget(lblAddWebsiteURL);
  auto* add = new QHBoxLayout;
  websiteTF = new QLineEdit(view);
  websiteTF->setObjectName(QStringLiteral("websiteTF"));
  btnADD = new QPushButton(view);
  btnADD->setObjectName(QStringLiteral("btnADD"));
  add->addWidget(websiteTF, 1);
  add->addWidget(btnADD);
  layout->addLayout(add);
  layout->addStretch();

  connect(btnADD, &QPushButton::clicked, this, [this] { btnAddAction(btnADD); });
  setView(view);
}

void BlackListWebsitesViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, NotificationName::blackListWebsiteState,
      [this](const platform::Notification& n) { updateCheckboxStateWithNotification(n); });
  verifyPinWC->blackListWebsitesViewController = weakSelf();
  applyLocalizedTexts();
  // Records left in the global list by an earlier screen are shown at once; the reply to the
  // request further down replaces them.
  updateTableVisibility();
  reloadData();

  // The scroll view's background is clear: the frame draws none, so its corners, rounded or
  // not, show nothing. (A style sheet would draw the same, but would also restyle, and so slow
  // down, every row's view built under it.)
  tableScrollView->setAutoFillBackground(false);
  // The shadow falls two points below the box; drawn once behind it, so that a change of one
  // row redraws that row alone.
  new BoxShadow(tableBox, QPoint(0, 2), 3, Qt::lightGray);

  CommonWS::shared().getBlockWebsiteByUser(
      [weak = weakSelf()](std::optional<BaseModel<BlockWebsiteModel>> model, bool success) {
        diagnostics::line(QStringLiteral("Model Response - ") + describe(model));
        // A refused reply, or one without data, leaves the current list and rows as they are.
        if (!acceptedReply(model, success, listDecodingError) || !model->data) return;
        blackListWebsites.assign(model->data->data.begin(), model->data->data.end());
        if (auto self = weak.lock()) {
          self->reloadData();
          self->updateTableVisibility();
        }
      });
}

void BlackListWebsitesViewController::viewWillAppear() {
  platform::ViewController::viewWillAppear();
  applyLocalizedTexts();
}

// Fits the box to its rows up to a ceiling. Seven rows need 7 × 47 = 329, so the box gets 331;
// eight need 376, which is over the limit of 375, so the box stays at 378 and further rows are
// reached by scrolling.
void BlackListWebsitesViewController::setTableHeight() {
  const int height = rowHeight * static_cast<int>(blackListWebsites.size());
  if (!tableBoxHeight) return;
  tableBoxHeight->setConstant(height > boxHeightLimit ? maximumBoxHeight : height + 2);
}

// An empty list hides the box and leaves its height alone; the height is worked out again once
// there is a record to show.
void BlackListWebsitesViewController::updateTableVisibility() {
  const bool empty = blackListWebsites.empty();
  if (tableBox) tableBox->setHidden(empty);
  if (tableScrollView) tableScrollView->setHidden(empty);
  if (!empty) setTableHeight();
}

int BlackListWebsitesViewController::numberOfRows() const {
  return static_cast<int>(blackListWebsites.size());
}

QWidget* BlackListWebsitesViewController::makeView(const QString& identifier) {
  if (identifier == WebsiteTableCell::identifier) return new WebsiteTableCell;
  return nullptr;
}

QWidget* BlackListWebsitesViewController::viewForRow(int row) {
  if (row < 0 || row >= numberOfRows()) return nullptr;
  const BlockData& record = blackListWebsites.at(static_cast<size_t>(row));
  auto* cell = qobject_cast<WebsiteTableCell*>(makeView(WebsiteTableCell::identifier));
  if (cell && cell->websiteName) {
    QString domain = record.domain;
    if (domain.startsWith(QStringLiteral("www."))) domain.remove(0, 4);
    cell->websiteName->setText(domain);
  }
  diagnostics::line(QStringLiteral("Index Passed - ") + QString::number(row));
  if (!cell) return nullptr;
  QAbstractButton* checkBox = cell->websiteCheckBox;
  if (checkBox) {
    checkBox->setChecked(true);
    // The tag is the record's id, not its row: rows shift as others are removed, and sendUnblock
    // needs a value that still names the same website.
    setButtonTag(checkBox, record.id);
    // The clicked signal comes from a click and not from setChecked, so the places that tick a box
    // in code never start an unblock request.
    connect(checkBox, &QAbstractButton::clicked, this,
            [this, box = QPointer<QAbstractButton>(checkBox)] {
              if (box) checkBoxActionWithCheckBox(box);
            });
  }
  diagnostics::line((cell->websiteName ? cell->websiteName->text() : QString()) +
                    QStringLiteral(" :- ") + QString::number(buttonTag(checkBox)));
  return cell;
}

void BlackListWebsitesViewController::reloadData() {
  if (!blackListWebsiteTableView) return;
  // Emptying the table first drops the old row views even when the new list has the same length;
  // otherwise showRowsInSight would find a view in the row and keep it with its old text.
  blackListWebsiteTableView->setRowCount(0);
  rowOfView_.clear();
  blackListWebsiteTableView->setRowCount(numberOfRows());
  showRowsInSight();
}

// Makes views for the rows in or near sight and drops those further away, so a long list costs no
// more than a short one. A row that already has a view keeps it, along with the state of its box.
void BlackListWebsitesViewController::showRowsInSight() {
  QTableWidget* table = blackListWebsiteTableView;
  if (!table || showingRows_) return;
  // Changes made to the table below can cause another scroll or resize event. The flag turns such
  // a nested call away, as it would alter rowOfView_ while the loop is walking it.
  const QScopedValueRollback guard(showingRows_, true);
  const int rows = table->rowCount();
  // Before the table is laid out its viewport may not have its size yet: the rows that the box
  // can show at most count as in sight.
  const int first = std::max(0, table->rowAt(0));
  const int height = std::max(table->viewport()->height(), maximumBoxHeight);
  // At the top with a 378-point viewport this gives 0 + 378 / 47 + 1 = 9, so a list of 20 gets
  // views for rows 0 to 9. With no rows, last is -1 and the loop that makes views does not run.
  const int last = std::min(rows - 1, first + height / rowHeight + 1);
  for (auto view = rowOfView_.begin(); view != rowOfView_.end();) {
    const int row = view.value().row();
    const auto* cell = qobject_cast<const WebsiteTableCell*>(view.key());
    // An unticked box, or the one clicked last, may still be waiting for a PIN or a reply. Its
    // view is kept even out of sight, because removeWebsiteRow finds the row through the view and
    // the tick is put back on that same box.
    const bool waiting =
        cell && cell->websiteCheckBox &&
        (!cell->websiteCheckBox->isChecked() || cell->websiteCheckBox == websiteCheckbox);
    if (row >= first && row <= last) {
      ++view;
    } else if (waiting && row >= 0) {
      ++view;
    } else {
      // The entry goes before the widget does, so the destroyed handler finds nothing left to
      // remove and cannot disturb this loop. A negative row means that the row has already left
      // the table, so there is no cell to clear.
      view = rowOfView_.erase(view);
      if (row >= 0) table->removeCellWidget(row, 0);
    }
  }
  for (int row = first; row <= last; ++row) {
    if (table->cellWidget(row, 0)) continue;
    QWidget* cell = viewForRow(row);
    // The table can have one row more than the list while removeWebsiteRow is between its steps;
    // viewForRow gives nothing for that row, and it is passed over.
    if (!cell) continue;
    // In its row before it joins the table: shown where a new view starts, at the top, it
    // would draw over the first row until the table lays its rows out. (The table's own
    // visualRect would lay the rows out at once, and then lay them out again for the view.)
    cell->setGeometry(table->columnViewportPosition(0), table->rowViewportPosition(row),
                      table->columnWidth(0), table->rowHeight(row));
    table->setCellWidget(row, 0, cell);
    rowOfView_.insert(cell, table->model()->index(row, 0));
    // The map's key is the view's address. Views that the table deletes by itself must leave the
    // map too, or a later view at the same address would meet a stale entry.
    connect(cell, &QObject::destroyed, this, [this, cell] { rowOfView_.remove(cell); });
  }
}

// Gives the views that stay the same ticked state that viewForRow gives a new one, so adding or
// removing a single row leaves the boxes as a full reload would.
void BlackListWebsitesViewController::tickRowsInSight() {
  for (auto view = rowOfView_.cbegin(); view != rowOfView_.cend(); ++view) {
    const auto* cell = qobject_cast<const WebsiteTableCell*>(view.key());
    if (cell && cell->websiteCheckBox) cell->websiteCheckBox->setChecked(true);
  }
}

// The new record must already be at the end of blackListWebsites, because the view for the added
// row is read from there.
void BlackListWebsitesViewController::appendRow() {
  if (!blackListWebsiteTableView) return;
  tickRowsInSight();
  const int row = blackListWebsiteTableView->rowCount();
  if (auto* view = qobject_cast<WebsiteTableView*>(blackListWebsiteTableView)) {
    view->rowInsertedAt(row);
  }
  blackListWebsiteTableView->insertRow(row);
  showRowsInSight();
}

// Takes out a single row and keeps the other views, which move up with their rows; showRowsInSight
// then makes a view for any row that has come into sight at the bottom.
void BlackListWebsitesViewController::removeRow(int row) {
  if (!blackListWebsiteTableView) return;
  tickRowsInSight();
  if (auto* view = qobject_cast<WebsiteTableView*>(blackListWebsiteTableView)) {
    view->rowRemovedAt(row);
  }
  blackListWebsiteTableView->removeRow(row);
  showRowsInSight();
}

bool BlackListWebsitesViewController::eventFilter(QObject* watched, QEvent* event) {
  if (blackListWebsiteTableView && watched == blackListWebsiteTableView->viewport() &&
      event->type() == QEvent::Resize) {
    showRowsInSight();
  }
  // The resize is just observed here; the base class still decides whether the event goes further.
  return platform::ViewController::eventFilter(watched, event);
}

void BlackListWebsitesViewController::checkBoxActionWithCheckBox(QAbstractButton* checkBox) {
  if (!checkBox) return;
  domainID = buttonTag(checkBox);
  websiteCheckbox = checkBox;
  diagnostics::line(QStringLiteral("Checkbox Tag - ") + QString::number(*domainID));
  // Ticking a box again sends nothing: the website is still in the list until an unblock reply has
  // been accepted.
  if (checkBox->isChecked()) {
    diagnostics::line(QStringLiteral("Checkbox ON"));
    return;
  }
  diagnostics::line(QStringLiteral("Checkbox OFF"));
  pendingPinAction = PendingPinAction::unblockWebsite;
  // With a PIN enabled the click ends here, without a request. domainID, websiteCheckbox and
  // pendingPinAction hold what was asked for while the PIN sheet is open.
  if (platform::UserDefaults::standard().boolForKey(PreferenceKey::isPinEnable)) {
    if (appDel && appDel->mainWindow) appDel->mainWindow->beginSheet(verifyPinWC->window());
    return;
  }
  sendUnblock(checkBox);
}

void BlackListWebsitesViewController::sendUnblock(QAbstractButton* checkBox) {
  // The id is read from the box before the request goes out, so a box tagged 42 sends domain_id=42
  // whatever happens to its row later.
  const FormFields form{{QStringLiteral("domain_id"), QString::number(buttonTag(checkBox))}};
  // The reply passes through two callbacks, one for the raw body and one for the decoded model.
  // Both hold the screen and the box weakly, as either may be gone by then; a vanished box reaches
  // removeWebsiteRow as null and removes nothing.
  ApiManager::shared().request(
      WebService::unblockWebsite, form, &CommonWS::printApiError,
      [weak = weakSelf(),
       box = QPointer<QAbstractButton>(checkBox)](const std::optional<QByteArray>& body) {
        CommonWS::shared().handleUnblockWebsiteResponse(
            body, [weak, box](std::optional<UnblockWebsiteModel> model, bool success) {
              if (!acceptedReply(model, success, unblockDecodingError)) return;
              if (auto self = weak.lock()) self->removeWebsiteRow(box);
            });
      });
}

void BlackListWebsitesViewController::removeWebsiteRow(QAbstractButton* checkBox) {
  if (!checkBox || !blackListWebsiteTableView) return;
  // The row in which the check box's cell stands now; a check box that no longer stands in a
  // row (its row was reloaded since) removes nothing.
  const QWidget* cell = checkBox->parentWidget();
  const auto view = rowOfView_.constFind(cell);
  if (view == rowOfView_.constEnd() || !view.value().isValid()) return;
  // The row is looked up now and not remembered from the click. With rows a, b and c, if b is
  // unticked and a is removed first, b's view stands in row 0 when its reply comes, and element 0
  // is the one to erase.
  const int row = view.value().row();
  if (blackListWebsiteTableView->cellWidget(row, 0) != cell || row >= numberOfRows()) return;
  // The record goes before the table row: removeRow may make a view for a row that moves into
  // sight, and that view must read the shortened list.
  blackListWebsites.erase(blackListWebsites.begin() + row);
  updateTableVisibility();
  removeRow(row);
}

void BlackListWebsitesViewController::updateCheckboxStateWithNotification(
    const platform::Notification& notification) {
  const QVariant& object = notification.object;
  // Just a real boolean true puts the tick back; a number or a text that could be converted to
  // true is ignored.
  if (object.typeId() != QMetaType::Bool || !object.toBool()) return;
  if (websiteCheckbox) websiteCheckbox->setChecked(true);
}

void BlackListWebsitesViewController::btnAddAction(QObject*) {
  const QString text = websiteTF ? websiteTF->text() : QString();
  if (text.isEmpty()) {
    showAlert(ooopsText(), pleaseEnterWebsiteText());
    return;
  }
  QString address = text.toLower();
  if (address.startsWith(QStringLiteral("https://"))) {
    address.remove(0, 8);
  } else if (address.startsWith(QStringLiteral("http://"))) {
    address.remove(0, 7);
  }
  const QStringList pieces = address.split(u'/');
  // Splitting gives at least one piece even when the text has no "/", so first() has something to
  // return.
  const QString domain = pieces.first();
  diagnostics::line(QStringLiteral("Parts - ") + describePieces(pieces));
  diagnostics::line(QStringLiteral("Domain - ") + domain);
  CommonWS::shared().blockWebsite(
      domain, [weak = weakSelf()](std::optional<BaseModel<BlockData>> model, bool success) {
        diagnostics::line(QStringLiteral("Block Website Model Response - ") + describe(model));
        if (!acceptedReply(model, success, listDecodingError) || !model->data) return;
        blackListWebsites.push_back(*model->data);
        if (auto self = weak.lock()) {
          // The box is shown and resized before the row is added, since after an empty list it is
          // still hidden.
          self->updateTableVisibility();
          self->appendRow();
          // The field is cleared only after an accepted reply, so a refused address stays there to
          // be corrected.
          if (self->websiteTF) self->websiteTF->clear();
        }
      });
}

void BlackListWebsitesViewController::applyLocalizedTexts() {
  // The labels, the field and the button are created in loadView and used below without null
  // checks, so a call before that must stop here. viewWillAppear calls this again, which brings
  // the texts up to date each time the screen appears.
  if (!isViewLoaded()) return;
  lblBlockListWebsite->setText(localized(QStringLiteral("Blacklist Website")));
  QFont title = QApplication::font();
  title.setPointSizeF(17);
  title.setWeight(QFont::DemiBold);
  lblBlockListWebsite->setFont(title);
  QPalette palette = lblBlockListWebsite->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 217));  // black at alpha 0.85
  lblBlockListWebsite->setPalette(palette);
  lblAddWebsiteURL->setText(localized(QStringLiteral("Add Website URL")));
  btnADD->setText(localized(QStringLiteral("Add")));
  websiteTF->setPlaceholderText(localized(QStringLiteral("Enter Website")));
}
