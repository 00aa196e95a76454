// Replies of HTTP 401 at launch: the session ends once and what belongs to this Mac stays.

#include "SessionEndFixture.h"

#include "platform/UserDefaults.h"

namespace session_end_testing {
namespace {

TEST_F(RefusedSession, endsOnceWithOneSignInSheetAndKeepsThisMacsSettings) {
  // The launch's own launch screen and the one the session's end put back.
  EXPECT_EQ(launchScreensLoaded(), 2);
  ASSERT_TRUE(logInSheet);
  EXPECT_EQ(window->sheets(), QList<platform::Window*>{logInSheet->window()});
  EXPECT_EQ(mainContentClass(window), "ViewController");

  auto& defaults = platform::UserDefaults::standard();
  EXPECT_FALSE(defaults.boolForKey(PreferenceKey::isLogin));
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::isLoggedOut));
  EXPECT_FALSE(defaults.stringForKey(PreferenceKey::userEmail));
  EXPECT_EQ(defaults.stringArrayForKey(PreferenceKey::blockedAppDetails), QStringList{"Safari"});
  EXPECT_EQ(defaults.stringArrayForKey(PreferenceKey::blockedAppIdentifiers),
            QStringList{"com.apple.Safari"});
  EXPECT_TRUE(defaults.boolForKey(PreferenceKey::dnsLastStatus));
  EXPECT_EQ(defaults.stringForKey(PreferenceKey::currentLanguage), "en");
  platform::Keychain::forgetCached();
  EXPECT_FALSE(platform::Keychain::read(KeychainItem::loginToken));
}

}  // namespace
}  // namespace session_end_testing
