#pragma once

// A signed-in home screen over a simulated Mac with chosen applications installed: the real
// launch, the real sidebar and the screens it opens.

#include "app/SidebarViewController.h"
#include "blocking/AppsTableCell.h"
#include "blocking/BlockAppsViewController.h"
#include "common/PreferenceKeys.h"
#include "platform/SplitViewController.h"
#include "platform/UserDefaults.h"
#include "protection/ProtectionFixture.h"
#include "support/AppHarness.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <memory>
#include <optional>

namespace blocking_testing {

struct InstalledApp {
  QString bundleName;
  QString bundleIdentifier;
};

inline const QList<InstalledApp> safariAndMail = {{"Safari.app", "com.apple.Safari"},
                                                  {"Mail.app", "com.apple.mail"}};

class HomeScreen {
 public:
  explicit HomeScreen(const QList<InstalledApp>& apps = safariAndMail, QVariantMap preferences = {},
                      std::optional<QString> systemLanguage = QStringLiteral("en")) {
    for (const InstalledApp& installed : apps) {
      EXPECT_FALSE(
          mac().installApplication(installed.bundleName, installed.bundleIdentifier).isEmpty());
    }
    preferences.insert(PreferenceKey::isLogin, true);
    app = std::make_unique<AppHarness>(preferences, std::move(systemLanguage));
  }

  trevlin::hostsim::SimulatedMac& mac() { return exported.mac; }

  // Launches and waits for the home screen; the sidebar then.
  bool launch() {
    app->launch();
    window = app->mainWindow();
    if (!window || !waitUntil([&] { return mainContentClass(window) == "SplitViewController"; }))
      return false;
    home =
        std::dynamic_pointer_cast<platform::SplitViewController>(window->contentViewController());
    sidebar = std::dynamic_pointer_cast<SidebarViewController>(
        home->splitViewItems().at(0)->viewController);
    return sidebar != nullptr;
  }

  void choose(int tag) {
    QAbstractButton* button = sidebar->optionButton(tag);
    ASSERT_NE(button, nullptr);
    button->click();
  }

  const char* contentClass() const {
    return home->splitViewItems().at(1)->viewController->metaObject()->className();
  }

  // The application block-list screen, opened through the sidebar.
  std::shared_ptr<BlockAppsViewController> openBlockApps() {
    choose(2);
    return sidebar->blockAppsVC;
  }

  protection_testing::ExportedMac exported;  // before the harness, which then uses this Mac
  std::unique_ptr<AppHarness> app;
  platform::Window* window = nullptr;
  std::shared_ptr<platform::SplitViewController> home;
  std::shared_ptr<SidebarViewController> sidebar;
};

// The switch of the row that shows this name; nothing when no row does.
inline QAbstractButton* switchFor(BlockAppsViewController& screen, const QString& name) {
  QTableWidget* table = screen.blockAppsTableView;
  for (int row = 0; table && row < table->rowCount(); ++row) {
    auto* cell = qobject_cast<AppsTableCell*>(table->cellWidget(row, 0));
    if (cell && cell->appName->text() == name) return cell->appSwitch;
  }
  return nullptr;
}

inline QStringList storedBlockList() {
  return platform::UserDefaults::standard()
      .stringArrayForKey(PreferenceKey::blockedAppDetails)
      .value_or(QStringList{QStringLiteral("<none>")});
}

inline QStringList storedBlockedIdentifiers() {
  return platform::UserDefaults::standard()
      .stringArrayForKey(PreferenceKey::blockedAppIdentifiers)
      .value_or(QStringList{QStringLiteral("<none>")});
}

}  // namespace blocking_testing
