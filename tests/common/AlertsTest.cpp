/*
 * Shows real modal alerts through showAlert and compares them with what the alert history
 * recorded. The history is shared by the whole process, so each test turns on the test mode and
 * clears it before its first alert. showAlert returns only after the box has been answered; code
 * that needs to see the box is therefore queued with a zero timer beforehand and runs while the
 * box waits.
 */
#include "common/Alerts.h"
#include "platform/Alert.h"
#include "platform/Assets.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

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

}  // namespace
