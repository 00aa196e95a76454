#include "app/ViewController.h"
#include "common/Localization.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/StatusItem.h"
#include "platform/UserDefaults.h"
#include "platform/Window.h"
#include "support/AppHarness.h"
#include "support/Mapped.h"
#include "support/ProgramProcess.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

struct LanguageCase {
  const char* name;
  std::optional<QString> stored;
  std::optional<QString> system;
  std::optional<QString> expected;
};
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class LaunchLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LaunchLanguage, followsTheSystemLanguageOnlyWhenOneIsStored) {
  const LanguageCase& c = GetParam();
  QVariantMap preferences{{PreferenceKey::isLogin, true}};
  if (c.stored) preferences.insert(PreferenceKey::currentLanguage, *c.stored);
  AppHarness app(preferences, c.system);
  app.launch();
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(PreferenceKey::currentLanguage),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchLanguage,
    ::testing::Values(LanguageCase{"frenchOnEnglishSystem", "fr", "en", "en"},
                      LanguageCase{"nothingStored", std::nullopt, "en", std::nullopt},
                      LanguageCase{"sameAsSystem", "fr", "fr", "fr"},
                      LanguageCase{"systemWithoutLanguage", "fr", std::nullopt, "fr"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Launch, titlesTheMainWindowAndCreatesTheStatusItem) {
  AppHarness app({{PreferenceKey::isLogin, true}});
  app.launch();
  ASSERT_NE(app.mainWindow(), nullptr);
  EXPECT_EQ(app.mainWindow()->title(), "TREVLIN");
  EXPECT_TRUE(app.mainWindow()->isVisible());

  platform::StatusItem* item = app.delegate()->statusItem;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->length(), platform::StatusItem::variableLength);
  EXPECT_FALSE(item->button()->image.isNull());
  EXPECT_EQ(item->button()->accessibilityDescription, "icon");
  // Without a successful status sync the action only brings the window to the front.
  app.mainWindow()->hide();
  item->button()->performClick();
  EXPECT_TRUE(app.mainWindow()->isVisible());
}

// The logo drawn ahead of the launch is in place by the time the launch screen is on screen,
// pixel for pixel the drawing of the resource. It is read from the picture drawn at build: the
// launch loads no SVG drawing code.
TEST(Launch, theLaunchScreenShowsTheLogoOnceItsWindowIsShown) {
  AppHarness app({{PreferenceKey::isLogin, true}});
  app.launch();
  ASSERT_NE(app.mainWindow(), nullptr);
  ASSERT_TRUE(app.mainWindow()->isVisible());
  auto launchScreen =
      std::dynamic_pointer_cast<ViewController>(app.mainWindow()->contentViewController());
  ASSERT_TRUE(launchScreen);
  ASSERT_TRUE(launchScreen->appLogoImageView);
  const QImage shown = launchScreen->appLogoImageView->pixmap().toImage().convertToFormat(
      QImage::Format_ARGB32_Premultiplied);
  const QImage drawn = platform::namedImage(QStringLiteral("appLogo"))
                           .pixmap(ViewController::logoSide, ViewController::logoSide)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(shown.size(), drawn.size());
  EXPECT_TRUE(shown == drawn);
  EXPECT_FALSE(isMapped("libQt6Svg"));
}

TEST(Launch, closingTheLastWindowKeepsTheApplicationRunningWithoutDockIcon) {
  AppHarness app({{PreferenceKey::isLogin, true}});
  app.launch();
  auto& application = platform::Application::shared();
  EXPECT_EQ(application.activationPolicy(), platform::Application::ActivationPolicy::regular);
  app.mainWindow()->close();
  EXPECT_FALSE(app.mainWindow()->isVisible());
  EXPECT_EQ(application.activationPolicy(), platform::Application::ActivationPolicy::accessory);
  EXPECT_FALSE(QCoreApplication::closingDown());
  // The window comes back through the status item.
  app.delegate()->statusItem->button()->performClick();
  EXPECT_TRUE(app.mainWindow()->isVisible());
}

// Qt Network and the libraries it brings are not loaded on the way to the first window: the
// program reaches them only through its network module.
TEST(Launch, theProgramItselfDoesNotLinkQtNetwork) {
  QProcess readelf;
  readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral(TREVLIN_PROGRAM)});
  ASSERT_TRUE(readelf.waitForFinished(10000));
  const QByteArray needed = readelf.readAllStandardOutput();
  ASSERT_TRUE(needed.contains("libQt6Widgets")) << needed.constData();
  EXPECT_FALSE(needed.contains("libQt6Network")) << needed.constData();
}

// The processes other than this one that have a file whose path holds `library` mapped.
QList<qint64> processesMapping(const QByteArray& library) {
  QList<qint64> found;
  const QStringList entries =
      QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number || pid == QCoreApplication::applicationPid()) continue;
    QFile maps(QStringLiteral("/proc/") + entry + QStringLiteral("/maps"));
    if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library)) found << pid;
  }
  return found;
}

// The simulated Mac is laid out on a thread of its own while Qt starts. Even when that thread has
// done all of its work before the program goes on, Qt's main thread is the program's own. (The
// library that forces that order stays in the program: once it has ended, no process it started
// is left with the library.)
TEST(Launch, theProgramsOwnThreadStaysQtsMainThreadWhenTheLayoutIsDoneFirst) {
  QTemporaryDir home;
  QTemporaryDir runtime;
  // No simulated Mac given: the program lays out its default one.
  QProcessEnvironment environment = homeEnvironment(home.path(), runtime.path());
  environment.remove(QStringLiteral("TREVLIN_MAC_ROOT"));
  environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FIRST_THREAD_RUNS_FIRST));
  // A sanitizer build wants its runtime first among the loaded libraries.
  environment.insert(QStringLiteral("ASAN_OPTIONS"),
                     environment.value(QStringLiteral("ASAN_OPTIONS")) +
                         QStringLiteral(":verify_asan_link_order=0"));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QStringLiteral(TREVLIN_PROGRAM), {});
  QByteArray output;
  QDeadlineTimer deadline(15000);
  while (!output.contains("Load Plist - ") && !deadline.hasExpired() &&
         program.state() != QProcess::NotRunning) {
    program.waitForReadyRead(50);
    output += program.readAll();
  }
  program.terminate();
  program.waitForFinished(10000);
  output += program.readAll();
  ASSERT_TRUE(output.contains("Load Plist - ")) << output.constData();
  EXPECT_TRUE(QFileInfo(home.filePath(".local/share/trevlin/mac/bin/launchctl")).isExecutable());
  EXPECT_FALSE(output.contains("not created in the main() thread")) << output.constData();
  EXPECT_FALSE(output.contains("Timers cannot be stopped from another thread"))
      << output.constData();
  EXPECT_TRUE(waitUntil([] { return processesMapping(FIRST_THREAD_RUNS_FIRST).isEmpty(); }, 5000));
}

TEST(Launch, noProtectionWantedMeansNoAlertAtLaunch) {
  AppHarness app({{PreferenceKey::dnsLastStatus, false}, {PreferenceKey::isLogin, true}});
  app.launch();
  QTest::qWait(50);
  EXPECT_TRUE(platform::Alert::history().isEmpty());
}

TEST(DamagedFiles, aDamagedPreferencesFileStartsLikeAFirstLaunchAndIsKeptAside) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("{\"isLogin\": true, \"isPinSeted\": tr");
  file.close();
  platform::UserDefaults::setStandardPath(path);
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(PreferenceKey::isLogin));

  AppHarness app;
  app.launch();
  ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->attachedSheet() != nullptr; }));
  EXPECT_TRUE(QFile::exists(path + ".damaged"));
}

TEST(DamagedFiles, aDamagedStringsTableGivesBlankTextsAndStartsAnyway) {
  AppHarness app({{PreferenceKey::currentLanguage, "en"}});
  const QString resources = app.useResourceCopy();
  QFile table(resources + "/en.strings");
  ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
  table.write("\"Settings\" = \"Settings\"\n\"Account\" = ");
  table.close();
  app.launch();
  EXPECT_EQ(localized("Settings"), "");
  ASSERT_TRUE(waitUntil([&] { return app.mainWindow()->attachedSheet() != nullptr; }));
}

TEST(LaunchSignals, aTerminateDuringTheLaunchAlertEndsTheProgramAndLeavesNoStartupFolder) {
  ProgramHome where;
  ASSERT_TRUE(where.mac.isValid()) << where.mac.errorString().toStdString();
  for (const char* service : {"Ethernet", "Wi-Fi", "Thunderbolt Bridge"})
    ASSERT_TRUE(where.mac.setRefusing(service));
  // Protection wished on: the launch tries it, fails, and shows "Requires admin privileges".
  const QString preferences = where.home.filePath(".config/com.mac.trevlin.json");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(preferences).absolutePath()));
  QFile file(preferences);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"dnsLastStatus": true, "isLogin": true})");
  file.close();

  // zsh's private start-up folder is made in the program's temporary folder.
  QTemporaryDir temporary;
  where.environment.insert("TMPDIR", temporary.path());
  const auto startupFolders = [&] {
    return QDir(temporary.path()).entryList({"trevlin-zsh-*"}, QDir::Dirs | QDir::Hidden);
  };

  ProgramProcess program(TREVLIN_PROGRAM, where.environment);
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const QStringList& call : where.mac.calls())
          if (call.contains("-setdnsservers")) return true;
        return false;
      },
      15000));
  QTest::qWait(500);  // the alert is open (a signal before it is handled by its loop as well)
  ASSERT_EQ(program.process.state(), QProcess::Running);
  EXPECT_EQ(startupFolders().size(), 1);
  ::kill(static_cast<pid_t>(program.process.processId()), SIGTERM);

  ASSERT_TRUE(program.waitForEnd(10000)) << "still running: " << program.output.constData();
  EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process.exitCode(), 0);
  // It went through its terminate path, and the launch did not go on after the alert.
  EXPECT_TRUE(program.output.contains("applicationWillTerminate")) << program.output.constData();
  EXPECT_FALSE(program.output.contains("found error in starting protaction"));
  EXPECT_TRUE(startupFolders().isEmpty()) << startupFolders().join(' ').toStdString();
}

}  // namespace
