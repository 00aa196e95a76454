#include "platform/Window.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <optional>

namespace {

// The screens of SmallScreens.json. The offscreen platform frames each window with 2 pixels on
// every side.
const QRect small(0, 0, 1024, 600);
const QRect side(1024, 0, 800, 480);

// The window's content within the screen, and its frame's top and bottom too.
bool within(const QWidget& window, const QRect& screen) {
  const QRect frame = window.frameGeometry();
  return screen.contains(window.geometry()) && frame.top() >= screen.top() &&
         frame.bottom() <= screen.bottom();
}

QRect available(const QRect& screen) {
  QScreen* found = QGuiApplication::screenAt(screen.center());
  return found ? found->availableGeometry() : QRect();
}

struct Case {
  const char* name;
  QSize size;
  std::optional<QPoint> place;  // none: the window system places it
  bool fixed;                   // the content size fixed, minimum and maximum
  QRect screen;
  QSize fitted;
  std::optional<QPoint> placed;  // where the frame of a window with a place of its own ends up
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WindowFit : public ::testing::TestWithParam<Case> {};

// A window opens within the available area of the screen it opens on, at its own size where
// that fits.
TEST_P(WindowFit, opensWithinItsScreen) {
  const Case& c = GetParam();
  ASSERT_EQ(available(c.screen), c.screen);
  platform::Window window;
  if (c.fixed) {
    window.setFixedContentSize(c.size);
  } else {
    window.resize(c.size);
  }
  if (c.place) window.move(*c.place);
  window.orderFront();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.size(), c.fitted);
  EXPECT_TRUE(within(window, c.screen)) << window.pos().x() << "," << window.pos().y();
  if (c.placed) {
    EXPECT_EQ(window.pos(), *c.placed);
  }
  if (c.fixed) {
    EXPECT_EQ(window.maximumSize(), c.size);
  }
}

// Sizes and places less the 2-pixel frame where they do not fit; a place is the frame's.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowFit,
    ::testing::Values(
        Case{"fits", {640, 560}, {}, false, small, {640, 560}, {}},
        Case{"fitsWhereItIsPlaced",
             {640, 500},
             QPoint(100, 50),
             false,
             small,
             {640, 500},
             QPoint(100, 50)},
        Case{"tallerThanTheScreen", {900, 640}, {}, false, small, {900, 596}, {}},
        Case{"fixedLargerThanTheScreen", {1200, 700}, {}, true, small, {1024, 596}, {}},
        Case{"placedPastTheCorner",
             {400, 300},
             QPoint(900, 500),
             false,
             small,
             {400, 300},
             QPoint(620, 296)},
        Case{"placedOnTheSideScreenTooLarge",
             {900, 640},
             QPoint(1100, 100),
             false,
             side,
             {800, 476},
             QPoint(1022, 0)},
        Case{"placedPastTheSideScreensCorner",
             {300, 200},
             QPoint(1700, 400),
             false,
             side,
             {300, 200},
             QPoint(1520, 276)}));

// Shows the window at that size and place.
bool shownAt(platform::Window& window, const QSize& size, const QPoint& place) {
  window.resize(size);
  window.move(place);
  window.orderFront();
  return QTest::qWaitForWindowExposed(&window);
}

TEST(WindowFitting, aSheetLargerThanTheScreenFitsIt) {
  platform::Window parent;
  ASSERT_TRUE(shownAt(parent, {600, 400}, {200, 100}));
  auto* sheet = new platform::Window;
  sheet->releaseWhenClosed();
  sheet->resize(700, 700);
  parent.beginSheet(sheet);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  EXPECT_EQ(sheet->size(), QSize(700, 596));
  EXPECT_TRUE(within(*sheet, small));
  parent.endSheet(sheet);
}

TEST(WindowFitting, aContentSizeFixedWhileShownFitsTheScreen) {
  platform::Window window;
  ASSERT_TRUE(shownAt(window, {400, 300}, {500, 100}));
  window.setFixedContentSize({1100, 500});
  EXPECT_EQ(window.size(), QSize(1024, 500));
  EXPECT_TRUE(within(window, small));
  // One that fits keeps its size.
  window.setFixedContentSize({800, 500});
  EXPECT_EQ(window.size(), QSize(800, 500));
}

}  // namespace
