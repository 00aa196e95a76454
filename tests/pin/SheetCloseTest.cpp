// Every PIN sheet closed through its frame's close button does what its Cancel (or Back) does
// and leaves the main window without a sheet.

#include "PinFixture.h"

#include "pin/ChangePin.h"
#include "pin/DisablePin.h"
#include "pin/PinProtectionOff.h"
#include "pin/PinProtectionWC.h"

#include <functional>

using namespace pin_testing;

namespace {

// One sheet to close. The controller comes from a function because the parameter values are built
// before any test has started the application, and a window cannot be created that early.
struct CloseCase {
  const char* name;
  std::function<platform::WindowControllerPtr()> make;
  bool postsPinState;  // "pin_protection_off" with the stored PIN state, as Back does
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// Combines the shared fixture with the parameter, so every sheet in the list below gets a freshly
// started application.
class PinSheetClosedByFrame : public PinTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PinSheetClosedByFrame, endsLikeItsCancel) {
  // The stored state is true, so the value posted on close differs from that of an absent flag.
  start({{PreferenceKey::isPinSeted, true}});
  const auto controller = GetParam().make();
  present(*controller);
  closeByFrame(controller->window());
  EXPECT_TRUE(window->sheets().isEmpty());
  EXPECT_FALSE(controller->window()->isVisible());
  const auto states = postedNamed(NotificationName::pinProtectionOff);
  if (GetParam().postsPinState) {
    ASSERT_FALSE(states.empty());
    // Looks at the last post, since others of the same name may precede it; the ASSERT above makes
    // back() valid.
    EXPECT_EQ(states.back().object, QVariant(true));
  }
  // Closing must not send a set-up, a change or a removal.
  EXPECT_TRUE(server().requestsTo("setupPin").empty());
  EXPECT_TRUE(server().requestsTo("updatePin").empty());
  EXPECT_TRUE(server().requestsTo("removepin").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PinSheetClosedByFrame,
    ::testing::Values(
        CloseCase{"setPin", [] { return std::make_shared<PinProtectionWC>("PinProtectionWC"); },
                  false},
        CloseCase{"changePin", [] { return std::make_shared<ChangePin>("ChangePin"); }, false},
        CloseCase{"pinOff", [] { return std::make_shared<PinProtectionOff>("PinProtectionOff"); },
                  true},
        CloseCase{"disablePin", [] { return std::make_shared<DisablePin>("DisablePin"); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
