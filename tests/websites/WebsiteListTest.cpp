// The website block-list screen against the local server: the list, adding a domain, unticking
// a row to unblock it (at once, or after the PIN check), and the list box's height.

#include "blocking/BlackListWebsitesViewController.h"
#include "blocking/WebsiteTableCell.h"
#include "blocking/WebsiteTableView.h"
#include "common/PreferenceKeys.h"
#include "pin/PendingPinAction.h"
#include "pin/VerifyPin.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "protection/ProtectionFixture.h"
#include "service/ServiceHarness.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <map>

namespace {

// Counts the paint events each watched widget gets.
class PaintCounter : public QObject {
 public:
  // Qt drops the filter when either object is destroyed, so a counter local to a test needs no
  // clean-up.
  void watch(QWidget* widget) { widget->installEventFilter(this); }
  int count(const QObject* widget) const {
    const auto found = counts_.find(widget);
    return found == counts_.end() ? 0 : found->second;
  }

 protected:
  // Returning false passes the event on, so counting does not change what is drawn.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts_[watched];
    return false;
  }

 private:
  // Keyed by address alone; the pointers are compared, not followed. A widget without paint events
  // has no entry and counts as 0.
  std::map<const QObject*, int> counts_;
};

using protection_testing::containsInOrder;
using protection_testing::printedLines;

// The account and the blocked sites use this same address, so the records belong to the user who
// is logged in.
const QString email = QStringLiteral("ada@example.org");

class WebsiteList : public ::testing::Test {
 protected:
  // The token and the user ID are stored after the launch but before a test calls open(), so they
  // are in place when the screen asks for its list.
  void SetUp() override {
    service.app.launch();
    ASSERT_NE(service.app.mainWindow(), nullptr);
    const auto account = server().addAccount(email, "secret-password");
    ASSERT_TRUE(
        platform::Keychain::write(KeychainItem::loginToken, QString::fromLatin1(account.token)));
    platform::UserDefaults::standard().setInteger(PreferenceKey::userID, account.id);
  }

  // Runs before the fixture's members are destroyed, so the window goes while the screen and the
  // server still exist. A test that did not call open() deletes a null pointer, which does
  // nothing.
  void TearDown() override { delete window; }

  // Makes the screen and shows it; its list is asked for when its view loads.
  void open() {
    // Forgets what was requested earlier, so that a test's request counts begin with this screen.
    server().clearRequests();
    screen = std::make_shared<BlackListWebsitesViewController>();
    window = new platform::Window;
    window->setContentViewController(screen);
    window->orderFront();
  }

  bool waitForList(size_t rows) {
    return waitUntil([&] { return rowCount() == static_cast<int>(rows); });
  }

  DevServer& server() { return *service.server; }
  int rowCount() const { return screen->blackListWebsiteTableView->rowCount(); }
  // Null when the row has no view, as for rows out of sight. checkBox() and shownDomains() use the
  // result unchecked, so call them only for rows that have their view.
  WebsiteTableCell* cell(int row) const {
    return qobject_cast<WebsiteTableCell*>(screen->blackListWebsiteTableView->cellWidget(row, 0));
  }
  QAbstractButton* checkBox(int row) const { return cell(row)->websiteCheckBox; }
  QStringList shownDomains() const {
    QStringList domains;
    for (int r = 0; r < rowCount(); ++r) domains << cell(r)->websiteName->text();
    return domains;
  }
  int boxHeight() const { return qRound(screen->tableBoxHeight->constant()); }

  void add(const QString& text) {
    screen->websiteTF->setText(text);
    screen->btnADD->click();
  }

  // The service's usual reply shape, sent with HTTP 200 even for a refusal: `status` carries the
  // outcome. Passing nullptr as `data` gives a reply without a record.
  static DevServer::Reply envelope(bool status, const QString& msg, nlohmann::json data) {
    return DevServer::Reply::json(200, {{"status", status},
                                        {"code", 200},
                                        {"msg", msg.toStdString()},
                                        {"version", "1"},
                                        {"data", std::move(data)}});
  }

  // What the window shows is what drawing it afresh gives: nothing stale is left after the
  // parts of it that changed were drawn.
  bool showsWhatItDraws() const {
    // The wait lets pending repaints reach the screen. The first image is then what the screen
    // holds and the second a full new drawing; both are converted to RGB32 so that a difference in
    // pixel format does not count as a difference in content.
    QTest::qWait(20);
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage();
    return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32) ==
                                  window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // Looks at the newest alert only, so an older alert with the same text does not match once
  // another has followed.
  bool alertSaid(const QString& title, const QString& message) const {
    const auto& history = platform::Alert::history();
    return !history.isEmpty() && history.last().messageText == title &&
           history.last().informativeText == message;
  }

  // Declared first and so destroyed last: the screen is released while the server and the
  // application harness are still there.
  ServiceHarness service{{{PreferenceKey::isLogin, true}}};
  std::shared_ptr<BlackListWebsitesViewController> screen;
  platform::Window* window = nullptr;
};

TEST_F(WebsiteList, showsPageOneOfTheUsersListTickedAndWithoutALeadingWww) {
  const auto first = server().addBlockedWebsite(email, "www.casino.com");
  server().addBlockedWebsite(email, "bet.example");
  server().addBlockedWebsite(email, "wwwpoker.net");
  ASSERT_TRUE(first);
  open();
  ASSERT_TRUE(waitForList(3));

  const auto requests = server().requestsTo("getblockwebsitebyuser");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/v3/getblockwebsitebyuser?page=1");
  EXPECT_EQ(shownDomains(), QStringList({"casino.com", "bet.example", "wwwpoker.net"}));
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(checkBox(r)->isChecked());
  // Each row's view is drawn by the application's own style: no style sheet above the rows
  // restyles every view as it is built.
  EXPECT_EQ(cell(0)->style(), QApplication::style());
  EXPECT_EQ(checkBox(0)->style(), QApplication::style());
  // The box carries the record's ID as its tag; unticking sends that ID as `domain_id`.
  EXPECT_EQ(buttonTag(checkBox(0)), *first);
  EXPECT_EQ(blackListWebsites.at(0).domain, "www.casino.com");
  EXPECT_FALSE(screen->tableBox->isHidden());
  // Each row takes 47 points and the box 2 more, so three rows give 143.
  EXPECT_EQ(boxHeight(), 3 * 47 + 2);
  EXPECT_EQ(screen->lblBlockListWebsite->text(), "Blacklist Website");
  EXPECT_EQ(screen->btnADD->text(), "Add");
  EXPECT_EQ(screen->websiteTF->placeholderText(), "Enter Website");
}

TEST_F(WebsiteList, anEmptyListHidesTheBoxAndTheFirstAddShowsItOneRowTall) {
  open();
  // The row count is 0 both before and after an empty reply, so it cannot show that the reply
  // came. The test waits for the request instead, then leaves 100 ms for the reply to be handled.
  ASSERT_TRUE(waitUntil([&] { return !server().requestsTo("getblockwebsitebyuser").empty(); }));
  QTest::qWait(100);
  EXPECT_TRUE(screen->tableBox->isHidden());
  EXPECT_TRUE(screen->tableScrollView->isHidden());

  add("HTTPS://Casino.EXAMPLE/Slots/today?x=1");
  ASSERT_TRUE(waitForList(1));
  // The scheme is recognised in capitals too, the rest is lowercased, and path and query are cut
  // off at the first slash.
  EXPECT_EQ(server().requestsTo("blockwesitebyuser").back().field("domain"), "casino.example");
  EXPECT_EQ(server().blockedWebsites(email), QStringList{"casino.example"});
  EXPECT_FALSE(screen->tableBox->isHidden());
  EXPECT_FALSE(screen->tableScrollView->isHidden());
  EXPECT_EQ(boxHeight(), 49);
  EXPECT_EQ(screen->websiteTF->text(), QString());
}

TEST_F(WebsiteList, sendsTheLowercasedTextBetweenOneSchemeAndTheFirstSlash) {
  open();
  struct Case {
    QString typed;
    QString sent;
  };
  const QList<Case> cases = {
      {"http://Bet.com/a/b", "bet.com"},
      {"www.Poker.net", "www.poker.net"},
      {"ftp://files.example/x", "ftp:"},
      {"https://", ""},
      {"  ", "  "},
      {"http://https://a.com", "https:"},
      {"example.com:8080/path?q=1", "example.com:8080"},
  };
  for (const Case& c : cases) {
    // A reply without a record adds no row, so the cases do not build on each other.
    server().queueReply("blockwesitebyuser", envelope(true, "ok", nullptr));
    // Requests pile up over the loop, so each case waits for one more than before and then checks
    // that it was exactly one.
    const size_t before = server().requestsTo("blockwesitebyuser").size();
    const QStringList printed = printedLines([&] {
      add(c.typed);
      waitUntil([&] { return server().requestsTo("blockwesitebyuser").size() > before; });
    });
    const auto sent = server().requestsTo("blockwesitebyuser");
    ASSERT_EQ(sent.size(), before + 1) << c.typed.toStdString();
    EXPECT_EQ(sent.back().field("domain"), c.sent) << c.typed.toStdString();
    EXPECT_TRUE(containsInOrder(printed, {"Parts - *", "Domain - " + c.sent}));
  }
}

TEST_F(WebsiteList, addRepliesThatCarryNoRecordChangeNothing) {
  open();
  QTest::qWait(100);
  add("");
  EXPECT_TRUE(alertSaid("Ooops", "Please enter website"));
  EXPECT_TRUE(server().requestsTo("blockwesitebyuser").empty());

  server().queueReply("blockwesitebyuser", envelope(false, "Already blocked", nullptr));
  add("casino.com");
  ASSERT_TRUE(waitUntil([&] { return alertSaid("Ooops", "Already blocked"); }));
  // A refusal leaves the typed text in the field, ready for another try; a successful add clears
  // it.
  EXPECT_EQ(screen->websiteTF->text(), "casino.com");

  // The refusal above is still in the history and would fail the check further down that no alert
  // was shown.
  platform::Alert::clearHistory();
  server().queueReply("blockwesitebyuser", envelope(true, "ok", nullptr));
  // Two different replies without a record: the one above is complete but has null data, this one
  // lacks the other fields and cannot be decoded, which is printed rather than shown as an alert.
  server().queueReply("blockwesitebyuser", DevServer::Reply::json(200, {{"status", true}}));
  const QStringList printed = printedLines([&] {
    add("casino.com");
    add("casino.com");
    // Three in all: the refused request and the two sent here. The wait after it gives both
    // replies time to be handled.
    waitUntil([&] { return server().requestsTo("blockwesitebyuser").size() == 3; });
    QTest::qWait(100);
  });
  EXPECT_TRUE(printed.contains("============ Error decoding model response =============="));
  EXPECT_TRUE(platform::Alert::history().isEmpty());
  EXPECT_TRUE(blackListWebsites.empty());
  EXPECT_EQ(screen->websiteTF->text(), "casino.com");
}

TEST_F(WebsiteList, unTickingWithoutThePinGateUnblocksAtOnceAndRemovesTheRow) {
  server().addBlockedWebsite(email, "casino.com");
  const auto id = server().addBlockedWebsite(email, "bet.com");
  open();
  ASSERT_TRUE(waitForList(2));
  // Reset so that the later check proves the click itself set the action, even though no PIN is
  // asked for.
  pendingPinAction = PendingPinAction::none;

  // The wait stands inside the capture, so the lines are collected until the row is gone.
  const QStringList printed = printedLines([&] {
    checkBox(1)->click();
    waitForList(1);
  });
  EXPECT_TRUE(containsInOrder(printed, {"Checkbox Tag - " + QString::number(*id), "Checkbox OFF"}));
  EXPECT_EQ(pendingPinAction, PendingPinAction::unblockWebsite);
  EXPECT_EQ(screen->domainID, *id);
  ASSERT_EQ(server().requestsTo("unblockwesitebyuser").size(), 1u);
  EXPECT_EQ(server().requestsTo("unblockwesitebyuser")[0].field("domain_id"), QString::number(*id));
  EXPECT_EQ(shownDomains(), QStringList{"casino.com"});
  EXPECT_EQ(server().blockedWebsites(email), QStringList{"casino.com"});
  // One row is left: 47 + 2 = 49.
  EXPECT_EQ(boxHeight(), 49);
  EXPECT_TRUE(showsWhatItDraws());

  // The last row goes too: the box hides.
  checkBox(0)->click();
  ASSERT_TRUE(waitForList(0));
  EXPECT_TRUE(screen->tableBox->isHidden());
}

TEST_F(WebsiteList, aRefusedUnblockKeepsTheRowUntickedAndTickingAgainSendsNothing) {
  server().addBlockedWebsite(email, "casino.com");
  open();
  ASSERT_TRUE(waitForList(1));
  // Replaces the server's own answer to the next unblock request. It is HTTP 200 with a false
  // `status`, so the refusal has to be read from the body.
  server().queueReply("unblockwesitebyuser", DevServer::Reply::json(200, {{"status", false},
                                                                          {"code", 400},
                                                                          {"msg", "Locked for now"},
                                                                          {"version", "1"},
                                                                          {"data", 0}}));
  checkBox(0)->click();
  ASSERT_TRUE(waitUntil([&] { return alertSaid("Ooops", "Locked for now"); }));
  EXPECT_EQ(rowCount(), 1);
  // The row stays but its box is not ticked back, so the next click ticks it.
  EXPECT_FALSE(checkBox(0)->isChecked());

  const QStringList printed = printedLines([&] { checkBox(0)->click(); });
  EXPECT_TRUE(printed.contains("Checkbox ON"));
  QTest::qWait(100);
  // Still the one refused request: only unticking asks the service for something.
  EXPECT_EQ(server().requestsTo("unblockwesitebyuser").size(), 1u);
  EXPECT_TRUE(checkBox(0)->isChecked());
}

TEST_F(WebsiteList, withThePinGateOnTheRowWaitsForThePinCheck) {
  // Stored before open(), so the screen has the PIN setting from the start.
  platform::UserDefaults::standard().setBool(PreferenceKey::isPinEnable, true);
  server().addBlockedWebsite(email, "casino.com");
  const auto id = server().addBlockedWebsite(email, "bet.com");
  open();
  ASSERT_TRUE(waitForList(2));
  EXPECT_EQ(screen->verifyPinWC->blackListWebsitesViewController.lock(), screen);

  // Kept as a pointer because the screen remembers the waiting row by its check box, not by its
  // row number.
  QAbstractButton* waiting = checkBox(1);
  waiting->click();
  // The sheet hangs on the application's main window, not on the window this fixture made.
  EXPECT_EQ(service.app.mainWindow()->attachedSheet(), screen->verifyPinWC->window());
  EXPECT_EQ(pendingPinAction, PendingPinAction::unblockWebsite);
  EXPECT_EQ(screen->domainID, *id);
  EXPECT_EQ(screen->websiteCheckbox, waiting);
  // Leaves time for a request sent too early to show up; the unblock must wait for the PIN.
  QTest::qWait(100);
  EXPECT_TRUE(server().requestsTo("unblockwesitebyuser").empty());

  // A cancelled check ticks the box again; other objects change nothing.
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(NotificationName::blackListWebsiteState, false);
  // An integer 1 would turn into true in a loose conversion; only a real boolean true ticks the
  // box.
  center.post(NotificationName::blackListWebsiteState, 1);
  EXPECT_FALSE(waiting->isChecked());
  center.post(NotificationName::blackListWebsiteState, true);
  EXPECT_TRUE(waiting->isChecked());

  // After an accepted PIN the check removes the waiting row.
  screen->removeWebsiteRow(screen->websiteCheckbox);
  // The call above goes straight to the screen, in place of the PIN check, and finds the row by
  // the check box. The row above it is untouched.
  EXPECT_EQ(shownDomains(), QStringList{"casino.com"});
}

TEST_F(WebsiteList, aCheckBoxThatStandsInNoRowRemovesNothing) {
  server().addBlockedWebsite(email, "casino.com");
  open();
  ASSERT_TRUE(waitForList(1));
  ASSERT_NE(screen->websiteCheckbox, nullptr);  // never empty, even before a click
  screen->removeWebsiteRow(screen->websiteCheckbox);
  // The reload gives the row a new view, so the old box belongs to no row. QPointer turns null if
  // that box has been deleted by then, and the null case is tried in any event.
  QPointer<QAbstractButton> stale = checkBox(0);
  screen->reloadData();
  screen->removeWebsiteRow(stale);
  screen->removeWebsiteRow(nullptr);
  EXPECT_EQ(blackListWebsites.size(), 1u);
  EXPECT_EQ(rowCount(), 1);
}

TEST_F(WebsiteList, theBoxGrowsBy47PointsARowUpToEightRows) {
  open();
  // The height is 47 × rows + 2, with rows capped at 8: 7 rows give 331, 8 give 378, and 20 give
  // 378 as well, the rest being reached by scrolling.
  for (const auto& [records, height] :
       std::vector<std::pair<int, int>>{{1, 49}, {7, 331}, {8, 378}, {20, 378}}) {
    // Fills the shared list directly, so the height is tested for each count without a request;
    // the records' content does not matter.
    blackListWebsites.assign(static_cast<size_t>(records), BlockData{});
    screen->updateTableVisibility();
    EXPECT_EQ(boxHeight(), height) << records;
    EXPECT_EQ(screen->tableBox->maximumHeight(), height);
  }
}

TEST_F(WebsiteList, aRefusedListKeepsTheEarlierListAndSaysWhy) {
  // The list lives outside the screen, so these two blank records are there before it opens. A
  // refused request must neither clear nor replace them.
  blackListWebsites.assign(2, BlockData{});
  server().queueReply("getblockwebsitebyuser", envelope(false, "Session problem", nullptr));
  open();
  ASSERT_TRUE(waitUntil([&] { return alertSaid("Ooops", "Session problem"); }));
  EXPECT_EQ(rowCount(), 2);
  EXPECT_EQ(blackListWebsites.size(), 2u);
}

TEST_F(WebsiteList, theServicesTextsAreShownAsPlainText) {
  const QString domain = "<b>casino</b>.com";
  server().addBlockedWebsite(email, domain);
  open();
  ASSERT_TRUE(waitForList(1));
  EXPECT_EQ(cell(0)->websiteName->text(), domain);
  // A label in Qt's automatic format would take text with tags for rich text and render it; the
  // plain format shows the tags as typed.
  EXPECT_EQ(cell(0)->websiteName->textFormat(), Qt::PlainText);

  const QString message = "<h1>PIN accepted</h1><img src=\"x\"><a href=\"http://evil.test\">go</a>";
  server().queueReply("blockwesitebyuser", envelope(false, message, nullptr));
  add("bet.com");
  ASSERT_TRUE(waitUntil([&] { return alertSaid("Ooops", message); }));
}

TEST_F(WebsiteList, aChangeTouchesOneRowAndRowsGetTheirViewsAsTheyComeIntoSight) {
  // Fifteen rows are more than the eight that fit in the box, so some stay out of sight. The
  // numbers are padded to two digits: site00 to site14.
  for (int i = 0; i < 15; ++i)
    server().addBlockedWebsite(email, QStringLiteral("site%1.example").arg(i, 2, 10, QChar('0')));
  open();
  ASSERT_TRUE(waitForList(15));
  QTest::qWait(50);
  ASSERT_NE(cell(0), nullptr);
  EXPECT_EQ(cell(14), nullptr);  // out of sight: no view yet
  // Holds the view itself, so that the comparisons below tell a kept view from a rebuilt one.
  const QPointer<WebsiteTableCell> second = cell(1);
  // Unlike click(), setChecked() emits no clicked signal, so the row is unticked without being
  // unblocked.
  checkBox(2)->setChecked(false);  // a row left unticked

  // Counts views by the line printed as each one is built.
  const auto viewsBuilt = [](const QStringList& printed) {
    return std::count_if(printed.begin(), printed.end(),
                         [](const QString& line) { return line.startsWith("Index Passed - "); });
  };
  // The new last row is out of sight: no row's view is built.
  QStringList printed = printedLines([&] {
    add("new.example");
    // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on.
    ASSERT_TRUE(waitForList(16));
  });
  EXPECT_EQ(viewsBuilt(printed), 0);
  EXPECT_EQ(cell(1), second);
  EXPECT_TRUE(checkBox(2)->isChecked());  // shown ticked, as after a reload

  // Removing the first row: the others keep their views and move up; at most the row that
  // comes into sight at the bottom gets one.
  printed = printedLines([&] {
    checkBox(0)->click();
    ASSERT_TRUE(waitForList(15));
  });
  // One row leaves, so at most one can move into sight. A full reload would build a view for each
  // row in sight.
  EXPECT_LE(viewsBuilt(printed), 1);
  EXPECT_EQ(cell(0), second);
  // site00 is gone, so the view that stood in row 1 now stands in row 0 with its text unchanged.
  EXPECT_EQ(cell(0)->websiteName->text(), "site01.example");
  EXPECT_EQ(server().blockedWebsites(email).size(), 15);

  screen->blackListWebsiteTableView->scrollToBottom();
  // The list went from 15 to 16 rows and back to 15, so the last index is 14 and holds the added
  // site.
  ASSERT_TRUE(waitUntil([&] { return cell(14) != nullptr; }));
  EXPECT_EQ(cell(14)->websiteName->text(), "new.example");
  EXPECT_EQ(cell(0), nullptr);  // out of sight again
}

TEST_F(WebsiteList, aChangeRedrawsTheRowItTouchesAndTheScrollBarAndLeavesNothingStale) {
  for (int i = 0; i < 15; ++i)
    server().addBlockedWebsite(email, QStringLiteral("site%1.example").arg(i, 2, 10, QChar('0')));
  open();
  ASSERT_TRUE(waitForList(15));
  QTest::qWait(50);
  pendingPinAction = PendingPinAction::none;
  QScrollBar* scrollBar = screen->blackListWebsiteTableView->verticalScrollBar();
  std::vector<QPointer<WebsiteTableCell>> rows;
  // The eight rows that fill the box at its greatest height, 8 × 47 + 2 = 378.
  for (int r = 0; r < 8; ++r) rows.push_back(cell(r));

  // A row added out of sight: only the scroll bar, whose range grew, is drawn again.
  PaintCounter added;
  // Watching starts once the screen has settled, so the first drawing is not counted.
  added.watch(scrollBar);
  for (WebsiteTableCell* row : rows) added.watch(row);
  add("new.example");
  ASSERT_TRUE(waitForList(16));
  // The scroll bar's repaint shows that the change has reached the screen. The short wait after it
  // catches late repaints, without which a count of 0 would prove little.
  ASSERT_TRUE(waitUntil([&] { return added.count(scrollBar) > 0; }));
  QTest::qWait(20);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(added.count(rows[r]), 0) << "row " << r;

  // Row 3 removed while row 5 is left unticked (it is ticked again, as after a reload): the
  // row below it is drawn in its place, the rows further down move up with their pixels, the
  // rows above are not drawn again.
  checkBox(5)->setChecked(false);
  // Lets the unticked box be drawn before the new counter starts, so that this repaint is not
  // taken for one caused by the removal.
  QTest::qWait(20);
  PaintCounter removed;
  removed.watch(scrollBar);
  for (WebsiteTableCell* row : rows) removed.watch(row);
  checkBox(3)->click();
  ASSERT_TRUE(waitForList(15));
  ASSERT_TRUE(waitUntil([&] { return removed.count(scrollBar) > 0; }));
  QTest::qWait(20);
  // Each view below the removed row moves up by one: the view from row 4 is now in row 3, and the
  // one from row 7 in row 6.
  for (int r = 4; r < 8; ++r) EXPECT_EQ(cell(r - 1), rows[r]);
  // Formerly row 5, the one left unticked.
  EXPECT_TRUE(checkBox(4)->isChecked());
  // Row 3 is gone, row 4 is expected to be redrawn, and row 5 is left out because ticking it again
  // may redraw it.
  for (int r : {0, 1, 2, 6, 7}) EXPECT_EQ(removed.count(rows[r]), 0) << "row " << r;
  EXPECT_GT(removed.count(rows[4]), 0);

  EXPECT_TRUE(showsWhatItDraws());
}

TEST_F(WebsiteList, theScrollBarLooksAsTheStyleDrawsIt) {
  // Twelve rows do not fit in the box, which holds eight, so the scroll bar appears.
  for (int i = 0; i < 12; ++i)
    server().addBlockedWebsite(email, QStringLiteral("s%1.example").arg(i));
  open();
  ASSERT_TRUE(waitForList(12));
  QTest::qWait(50);
  QScrollBar* shown = screen->blackListWebsiteTableView->verticalScrollBar();
  ASSERT_TRUE(shown->isVisible());
  ASSERT_GT(shown->height(), 200);

  // The same bar, drawn by the style in one piece, in the same box.
  QScrollBar plain(Qt::Vertical, screen->tableScrollView);
  // The range and the page step set the slider's length, so the reference bar takes both from the
  // bar on show.
  plain.setRange(shown->minimum(), shown->maximum());
  plain.setPageStep(shown->pageStep());
  // Both ends are compared, so the slider is seen against the top and the bottom of its groove.
  for (const int value : {shown->minimum(), shown->maximum()}) {
    shown->setValue(value);
    plain.setValue(value);
    plain.resize(shown->size());
    EXPECT_EQ(shown->grab().toImage(), plain.grab().toImage()) << "at " << value;
  }
}

// With hundreds of rows the slider keeps its smallest length: a row removed at the top leaves
// the scroll bar as it was drawn, and it is not drawn again. At the end of the rows a removal
// moves the slider, and the bar is drawn again.
TEST(WebsiteTable, theScrollBarIsDrawnAgainOnlyWhenAChangeMovesItsSlider) {
  // The table stands alone here, without the screen or the server, so only its own drawing is
  // tested.
  WebsiteTableView table(300, 1);
  table.resize(400, 380);
  table.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
  QScrollBar* bar = table.verticalScrollBar();
  ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
  QTest::qWait(20);
  const auto removeRow = [&](int row) {
    // The table is told while the row still exists; removeRow() on its own would leave that notice
    // out.
    table.rowRemovedAt(row);
    table.removeRow(row);
  };
  const auto showsWhatItDraws = [&] {
    QTest::qWait(20);
    const QImage shown = table.screen()->grabWindow(table.winId()).toImage();
    return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32) ==
                                  table.grab().toImage().convertToFormat(QImage::Format_RGB32);
  };

  PaintCounter atTop;
  atTop.watch(bar);
  // No repaint is expected, so there is none to wait for. The smaller maximum shows instead that
  // the removal has taken effect.
  const int maximum = bar->maximum();
  removeRow(0);
  ASSERT_TRUE(waitUntil([&] { return bar->maximum() < maximum; }));
  QTest::qWait(20);
  EXPECT_EQ(atTop.count(bar), 0);
  EXPECT_TRUE(showsWhatItDraws());

  table.scrollToBottom();
  // Scrolling to the end redraws the bar; that has to be over before the next counter starts.
  QTest::qWait(20);
  PaintCounter atEnd;
  atEnd.watch(bar);
  // At the bottom the bar's value equals its maximum. With a row fewer the maximum drops and the
  // value with it, so the slider moves.
  removeRow(table.rowCount() - 1);
  EXPECT_TRUE(waitUntil([&] { return atEnd.count(bar) > 0; }));
  EXPECT_TRUE(showsWhatItDraws());
}

}  // namespace
