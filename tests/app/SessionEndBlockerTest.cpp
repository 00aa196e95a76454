// After a session refused at launch the application blocker goes on (its block page starts the
// web engine).

#include "SessionEndFixture.h"

namespace session_end_testing {
namespace {

TEST_F(RefusedSession, aBlockedApplicationActivatedAfterwardsIsStillAskedToQuit) {
  ASSERT_TRUE(mac().activateApplication("Safari", "com.apple.Safari"));
  EXPECT_TRUE(waitUntil([&] { return mac().quitRequests().contains("Safari"); }, 10000));
}

}  // namespace
}  // namespace session_end_testing
