#include "common/Alerts.h"
#include "platform/Alert.h"
#include "platform/Assets.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

TEST(ShowAlert, runsTheActionAfterOKAndBeforeReturning) {
  platform::Alert::enableTestMode();
  platform::Alert::clearHistory();
  bool ran = false;
  bool sawModalBox = false;
  // The alert really runs modally: a box is on screen while it waits.
  QTimer::singleShot(
      0, [&] { sawModalBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
  showAlert("Ooops", "Requires admin privileges", [&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(sawModalBox);
  ASSERT_EQ(platform::Alert::history().size(), 1);
  const platform::Alert& shown = platform::Alert::history().first();
  EXPECT_EQ(shown.messageText, "Ooops");
  EXPECT_EQ(shown.informativeText, "Requires admin privileges");
  EXPECT_EQ(shown.alertStyle, platform::Alert::Style::warning);
  ASSERT_EQ(shown.buttons().size(), 1);
  EXPECT_EQ(shown.buttons().first().title, "OK");
  EXPECT_EQ(shown.buttons().first().bezelColor, platform::namedColor("commonOrange"));
  // Two invalid colours would compare equal, so the line above would pass even if the named colour
  // were missing.
  EXPECT_TRUE(shown.buttons().first().bezelColor.isValid());
}

// The action is optional, and an empty title or message neither suppresses the alert nor gets
// replaced by another text.
TEST(ShowAlert, emptyTextsAndNoActionStillShowTheAlert) {
  platform::Alert::enableTestMode();
  platform::Alert::clearHistory();
  showAlert("", "Network Not Reachable");
  showAlert("Ooops", "");
  ASSERT_EQ(platform::Alert::history().size(), 2);
  EXPECT_EQ(platform::Alert::history()[0].messageText, "");
  EXPECT_EQ(platform::Alert::history()[1].informativeText, "");
}

TEST(ShowAlert, showsOutsideTextAsPlainTextWithNoLinkToFollow) {
  platform::Alert::enableTestMode();
  platform::Alert::clearHistory();
  const QString markup =
      "<h1>PIN accepted</h1><img src=\"file:///etc/passwd\"><a href=\"http://evil.test\">go</a>";
  QList<QLabel*> shownLabels;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      for (QLabel* label : box->findChildren<QLabel*>()) {
        // The box also holds labels of its own, so only those showing exactly this text are
        // collected.
        if (label->text() == markup) shownLabels << label;
      }
      for (QLabel* label : shownLabels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
      }
    }
  });
  showAlert(markup, markup);
  // The checks in the timer are skipped if no box is found, so this count proves that they ran.
  // Only the number is used, as the labels may be gone along with the box.
  EXPECT_EQ(shownLabels.size(), 2);  // the title and the message
  ASSERT_EQ(platform::Alert::history().size(), 1);
  EXPECT_EQ(platform::Alert::history().first().messageText, markup);
  EXPECT_EQ(platform::Alert::history().first().informativeText, markup);
}

// Alerts asked for while one is open wait for it, then come one at a time in the order asked;
// one that says what an open or waiting alert says is not shown again.
TEST(ShowAlertInTurn, waitsForTheOpenAlertThenShowsEachOnceInTheOrderAsked) {
  platform::Alert::clearHistory();
  qsizetype mostOpen = 0;
  platform::Alert::setTestAnswerer([&](const platform::Alert& alert) {
    mostOpen = std::max(mostOpen, platform::Alert::openAlerts().size());
    return alert.messageText == "Are you sure?" ? platform::Alert::leaveOpen : 0;
  });
  QStringList closed;
  QTimer::singleShot(0, [&] {
    showAlertInTurn("Ooops", "Requires admin privileges", [&] { closed << "admin"; });
    showAlertInTurn("Ooops", "Requires admin privileges", [&] { closed << "admin again"; });
    showAlertInTurn("", "Network Not Reachable", [&] { closed << "network"; });
    showAlertInTurn("Are you sure?", "", [&] { closed << "second sign-out"; });
    EXPECT_EQ(platform::Alert::history().size(), 1);
    EXPECT_TRUE(platform::Alert::pressButton(1));
  });
  platform::Alert open;
  open.messageText = "Are you sure?";
  open.addButton("Ok");
  open.addButton("Cancel");
  EXPECT_EQ(open.runModal(), platform::Alert::firstButtonReturn + 1);
  EXPECT_TRUE(closed.isEmpty());
  ASSERT_TRUE(waitUntil([] { return platform::Alert::history().size() == 3; }));
  QTest::qWait(20);
  EXPECT_EQ(platform::Alert::history().size(), 3);
  EXPECT_EQ(platform::Alert::history()[1].informativeText, "Requires admin privileges");
  EXPECT_EQ(platform::Alert::history()[2].informativeText, "Network Not Reachable");
  EXPECT_EQ(closed, QStringList({"admin", "network"}));
  EXPECT_EQ(mostOpen, 0);

  // With no alert open it is shown at once.
  showAlertInTurn("Ooops", "Requires admin privileges", [&] { closed << "at once"; });
  EXPECT_EQ(platform::Alert::history().size(), 4);
  EXPECT_EQ(closed.last(), "at once");
}

// A terminate ends every event loop: an open alert closes with no button pressed, which is no
// answer at all, and an alert asked for afterwards closes the same way at once.
TEST(Alert, aTerminateClosesAnOpenAlertWithNoChoiceMade) {
  platform::Alert::setTestAnswerer([](const platform::Alert&) {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    return platform::Alert::leaveOpen;
  });
  bool okRan = false;
  showAlert("Are you sure?", "", [&] { okRan = true; });
  EXPECT_FALSE(okRan);
  platform::Alert later;
  later.addButton("Ok");
  EXPECT_EQ(later.runModal(), platform::Alert::modalResponseAbort);
}

}  // namespace
