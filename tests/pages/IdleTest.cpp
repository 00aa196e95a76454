#include "pages/FAQWC.h"
#include "pages/TermsWC.h"
#include "platform/WebView.h"
#include "support/AppHarness.h"
#include "support/Mapped.h"

#include <gtest/gtest.h>
#include <QTest>

namespace {

// The web engine stays out of the process until a page is shown: a launched application that
// opened none has not mapped it, although it holds its block-page window controller. Nor has it
// the OAuth library, which only a sign-in with Google loads.
TEST(Idle, theLaunchedApplicationHasNotLoadedTheWebEngine) {
  AppHarness app;
  app.launch();
  ASSERT_NE(app.delegate(), nullptr);
  ASSERT_NE(app.delegate()->wc, nullptr);
  QTest::qWait(2000);  // past the start routing
  EXPECT_FALSE(app.delegate()->wc->isWindowLoaded());
  EXPECT_FALSE(platform::isWebEngineLoaded());
  EXPECT_FALSE(isMapped("libQt6WebEngineCore"));
  EXPECT_FALSE(isMapped("libtrevlin_webengine"));
  EXPECT_FALSE(isMapped("libQt6NetworkAuth"));
}

TEST(TermsWindow, isSizedAfterTheMainScreenAndCentred) {
  struct Case {
    QRect screen;
    QRect frame;
  };
  const QSize own(640, 500);
  for (const Case& c : {
           Case{{0, 0, 1440, 900}, {400, 200, 640, 500}},
           Case{{0, 0, 1920, 1080}, {400, 200, 1120, 680}},
           Case{{1440, 0, 1440, 900}, {1840, 200, 640, 500}},
           // Too small for the rule: the window's own size, no larger than the screen.
           Case{{0, 0, 800, 600}, {80, 50, 640, 500}},
           Case{{0, 0, 1024, 400}, {192, 0, 640, 400}},
       }) {
    EXPECT_EQ(TermsWC::frameForScreen(c.screen, own), c.frame) << c.screen.width();
  }
}

}  // namespace
