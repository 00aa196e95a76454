// A terminate (SIGTERM, or a quit request) while sign-out's "Are you sure?" is open, in the
// running application's event loop: the alert closes with no choice made, nothing of the
// sign-out runs, and the program ends through its terminate path.

#include "app/SidebarViewController.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "protection/ProtectionFixture.h"
#include "service/ServiceHarness.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

using protection_testing::printedLines;

struct TerminateCase {
  const char* name;
  std::function<void()> send;
};

void PrintTo(const TerminateCase& c, std::ostream* os) { *os << c.name; }

class TerminateDuringAlert : public ::testing::TestWithParam<TerminateCase> {};

TEST_P(TerminateDuringAlert, closesSignOutsAlertWithNoChoiceAndEndsTheProgram) {
  protection_testing::ExportedMac env;
  ServiceHarness service({{PreferenceKey::isLogin, true}});
  auto& application = platform::Application::shared();
  application.installTerminationSignalHandlers();
  service.app.launch();
  platform::Window* window = service.app.mainWindow();
  const auto sidebar = homeScreenSidebar(window);
  ASSERT_TRUE(sidebar);

  bool asked = false;
  platform::Alert::setTestAnswerer([&](const platform::Alert& alert) {
    if (alert.messageText != "Are you sure?") return 0;
    asked = true;
    QTimer::singleShot(100, GetParam().send);
    return platform::Alert::leaveOpen;
  });
  QTimer::singleShot(0, [&] { sidebar->optionButton(6)->click(); });
  QTimer::singleShot(15000, [] { QCoreApplication::exit(1); });  // never waits for ever
  int status = -1;
  const QStringList printed = printedLines([&] { status = application.run(); });

  EXPECT_TRUE(asked);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(protection_testing::containsInOrder(printed, {"applicationWillTerminate", "No option"}));
  EXPECT_FALSE(printed.contains("OK Tapped"));
  QTest::qWait(300);
  EXPECT_TRUE(service.server->requestsTo("logout").empty());
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isLogin));
  EXPECT_EQ(window->attachedSheet(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TerminateDuringAlert,
    ::testing::Values(TerminateCase{"sigterm", [] { ::raise(SIGTERM); }},
                      // A quit request (another copy's, through the workspace) is answered on
                      // the main queue.
                      TerminateCase{"quitRequest",
                                    [] {
                                      platform::MainQueue::async(
                                          [] { platform::Application::shared().terminate(); });
                                    }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
