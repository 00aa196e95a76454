// Blocked applications becoming active on the simulated Mac: the quit requests that reach them
// and the block-page windows that come forward, from the application delegate's watcher (the
// stored list) and the block-list screen's (the rows switched on there).

#include "HomeScreenFixture.h"

#include "app/AppDelegate.h"
#include "pages/FAQWC.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

namespace blocking_testing {
namespace {

// As large as the main screen lets a window be: its width, and its height with the window's frame.
bool fillsTheMainScreen(const QWidget* window) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  return window->width() == area.width() && window->frameGeometry().height() == area.height();
}

bool showsTheBlockPage(FAQWC& page) {
  platform::Window* window = page.isWindowLoaded() ? page.window() : nullptr;
  return window && window->isVisible() && fillsTheMainScreen(window) &&
         page.faqPageURL.fileName() == "tl_blockpage.html";
}

// Activates `name`, then a sentinel that is blocked, and waits for the sentinel's quit: every
// reaction to the first activation has happened by then.
QStringList quitsAfterActivating(HomeScreen& home, const QString& name,
                                 const QString& identifier = "com.example.any") {
  auto& mac = home.mac();
  const qsizetype before = mac.quitRequests().size();
  EXPECT_TRUE(mac.activateApplication(name, identifier));
  EXPECT_TRUE(mac.activateApplication("Sentinel", "com.example.sentinel"));
  EXPECT_TRUE(waitUntil([&] { return mac.quitRequests().contains("Sentinel"); }, 10000));
  QStringList quits = mac.quitRequests().mid(before);
  quits.removeAll("Sentinel");
  return quits;
}

const QList<InstalledApp> appsWithSentinel = {{"Safari.app", "com.apple.Safari"},
                                              {"Mail.app", "com.apple.mail"},
                                              {"Sentinel.app", "com.example.sentinel"}};

TEST(ApplicationBlocker, ABlockedApplicationIsQuitAndTheBlockPageFillsTheScreen) {
  HomeScreen home(appsWithSentinel,
                  {{PreferenceKey::blockedAppDetails, QStringList{"Sentinel", "Safari"}}});
  ASSERT_TRUE(home.launch());
  FAQWC& page = *home.app->delegate()->wc;
  EXPECT_FALSE(page.isWindowLoaded());

  EXPECT_EQ(quitsAfterActivating(home, "Safari"), QStringList{"Safari"});
  EXPECT_TRUE(showBlockPage);
  EXPECT_TRUE(showsTheBlockPage(page));
  // The screen was never opened: its watcher does not exist.
  EXPECT_FALSE(home.sidebar->blockAppsVC);
}

TEST(ApplicationBlocker, SwitchedOnInTheScreenBothWatchersActAndTwoPagesComeForward) {
  HomeScreen home(appsWithSentinel, {{PreferenceKey::blockedAppDetails, QStringList{"Sentinel"}}});
  ASSERT_TRUE(home.launch());
  const auto screen = home.openBlockApps();
  switchFor(*screen, "Safari")->click();
  ASSERT_EQ(home.mac().quitRequests(), QStringList{"Safari"});

  EXPECT_EQ(quitsAfterActivating(home, "Safari"), (QStringList{"Safari", "Safari"}));
  EXPECT_TRUE(showsTheBlockPage(*home.app->delegate()->wc));
  EXPECT_TRUE(showsTheBlockPage(*screen->wc));
  EXPECT_NE(home.app->delegate()->wc->window(), screen->wc->window());
}

TEST(ApplicationBlocker, ANameStoredTwiceIsQuitTwice) {
  HomeScreen home(appsWithSentinel, {{PreferenceKey::blockedAppDetails,
                                      QStringList{"Safari", "Sentinel", "Safari"}}});
  ASSERT_TRUE(home.launch());
  EXPECT_EQ(quitsAfterActivating(home, "Safari"), (QStringList{"Safari", "Safari"}));
}

TEST(ApplicationBlocker, OnlyTheExactNameOfABlockedApplicationCounts) {
  HomeScreen home(appsWithSentinel,
                  {{PreferenceKey::blockedAppDetails, QStringList{"Sentinel", "Safari"}}});
  ASSERT_TRUE(home.launch());
  EXPECT_TRUE(quitsAfterActivating(home, "safari").isEmpty());
  EXPECT_TRUE(quitsAfterActivating(home, "Mail").isEmpty());
  // The sentinel's page is the only one shown.
  EXPECT_TRUE(showsTheBlockPage(*home.app->delegate()->wc));
}

// The bundle renamed in the applications folder, as a person may rename it in the Finder.
void renameBundle(HomeScreen& home, const QString& from, const QString& to) {
  const QString applications = home.mac().applicationsPath() + "/";
  ASSERT_TRUE(QDir().rename(applications + from, applications + to));
}

const QList<InstalledApp> casinoWithSentinel = {{"Lucky Spin Casino.app", "com.example.luckyspin"},
                                                {"Safari.app", "com.apple.Safari"},
                                                {"Sentinel.app", "com.example.sentinel"}};

TEST(ApplicationBlocker, ABlockedApplicationRenamedAfterwardsIsQuitUnderItsNewName) {
  HomeScreen home(casinoWithSentinel,
                  {{PreferenceKey::blockedAppDetails, QStringList{"Sentinel"}}});
  ASSERT_TRUE(home.launch());
  const auto screen = home.openBlockApps();
  switchFor(*screen, "Lucky Spin Casino")->click();
  EXPECT_EQ(storedBlockList(), (QStringList{"Sentinel", "Lucky Spin Casino"}));
  renameBundle(home, "Lucky Spin Casino.app", "Lucky Spin.app");

  // Both watchers know it by its identifier: the delegate's from the stored identifiers, the
  // screen's from the row switched on.
  EXPECT_EQ(quitsAfterActivating(home, "Lucky Spin", "com.example.luckyspin"),
            (QStringList{"Lucky Spin", "Lucky Spin"}));
  EXPECT_TRUE(showsTheBlockPage(*home.app->delegate()->wc));
  EXPECT_TRUE(showsTheBlockPage(*screen->wc));
  // The stored names stay as they were.
  EXPECT_EQ(storedBlockList(), (QStringList{"Sentinel", "Lucky Spin Casino"}));
  // Another application under a name of its own is left alone.
  EXPECT_TRUE(quitsAfterActivating(home, "Safari", "com.apple.Safari").isEmpty());
}

TEST(ApplicationBlocker, AnApplicationBlockedByNameOnlyIsKnownByItsIdentifierFromTheNextStart) {
  // Blocked when only names were kept: the listing at start finds its identifier.
  HomeScreen home(casinoWithSentinel, {{PreferenceKey::blockedAppDetails,
                                        QStringList{"Sentinel", "Lucky Spin Casino"}}});
  ASSERT_TRUE(home.launch());
  EXPECT_EQ(storedBlockedIdentifiers(),
            (QStringList{"com.example.luckyspin", "com.example.sentinel"}));
  renameBundle(home, "Lucky Spin Casino.app", "Lucky Spin.app");

  // The screen was never opened: the delegate's watcher alone, with the identifier in any case.
  EXPECT_EQ(quitsAfterActivating(home, "Lucky Spin", "COM.example.LuckySpin"),
            QStringList{"Lucky Spin"});
  EXPECT_TRUE(showsTheBlockPage(*home.app->delegate()->wc));
  EXPECT_FALSE(home.sidebar->blockAppsVC);
}

}  // namespace
}  // namespace blocking_testing
