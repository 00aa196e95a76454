// The sidebar's options that open web pages: the FAQ window and the settings screen.

#include "HomeScreenFixture.h"

#include "pages/FAQWC.h"
#include "platform/Application.h"

namespace blocking_testing {
namespace {

TEST(SidebarPages, ChoosingFAQTwiceLeavesExactlyOneFAQWindow) {
  HomeScreen home;
  ASSERT_TRUE(home.launch());
  // Set to true beforehand so that the check below proves that choosing the FAQ clears it; the
  // same window class also shows the block page.
  showBlockPage = true;
  home.choose(5);
  ASSERT_TRUE(home.sidebar->wc);
  // A QPointer turns null when its window is deleted, so the old window can be examined later
  // without a dangling pointer.
  const QPointer<platform::Window> first = home.sidebar->wc->window();
  EXPECT_FALSE(showBlockPage);
  EXPECT_TRUE(first->isVisible());
  EXPECT_NE(home.sidebar->wc->faqPageURL.fileName(), "tl_blockpage.html");
  // The content pane stays; the highlight moves.
  EXPECT_STREQ(home.contentClass(), "ProtectionViewController");
  EXPECT_EQ(home.sidebar->previouslySelectedBtnTag, 5);

  home.choose(5);
  const QPointer<platform::Window> second = home.sidebar->wc->window();
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->isVisible());
  // Either ending will do for the first window: deleted or merely hidden.
  EXPECT_TRUE(!first || !first->isVisible());
}

TEST(SidebarPages, ChoosingSettingsHighlightsOption4AndPlainsOption1) {
  HomeScreen home;
  ASSERT_TRUE(home.launch());
  // Unlike the FAQ, this option replaces the content pane. The highlight is an image and a font
  // weight together, so both are checked on the old and the new option.
  home.choose(4);
  EXPECT_STREQ(home.contentClass(), "SettingsViewController");
  auto* settingsImage = home.sidebar->view()->findChild<SidebarImageView*>("settingImgView");
  ASSERT_NE(settingsImage, nullptr);
  EXPECT_EQ(settingsImage->imageName(), "settingsSelected");
  EXPECT_EQ(home.sidebar->firstOptionImgView->imageName(), "shield");
  EXPECT_EQ(home.sidebar->firstOptionLbl->font().weight(), QFont::Normal);
  EXPECT_EQ(home.sidebar->lblSetting->font().weight(), QFont::Medium);
  EXPECT_FALSE(home.sidebar->firstOptionBox->isVisible());
}

}  // namespace
}  // namespace blocking_testing
