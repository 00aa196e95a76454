// The workspace over a simulated Mac: activations announced on each workspace object's own
// centre, applications located by bundle identifier, and their icons.

#include "protection/ProtectionFixture.h"
#include "support/AppHarness.h"

#include "platform/MacPaths.h"
#include "platform/Workspace.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace {

// The defaulted comparison goes field by field and lets whole lists be compared in one
// expectation.
struct Seen {
  QString name;
  QString bundleIdentifier;
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to print readable values when a
// comparison fails.
void PrintTo(const Seen& seen, std::ostream* os) {
  *os << seen.name.toStdString() << " / " << seen.bundleIdentifier.toStdString();
}

// The list lives exactly as long as the observer: its destroyed signal deletes the list, so the
// returned pointer must not be used after that.
QList<Seen>* watch(platform::Workspace& workspace, QObject* observer) {
  auto* seen = new QList<Seen>;
  QObject::connect(observer, &QObject::destroyed, [seen] { delete seen; });
  workspace.notificationCenter().addObserver(
      observer, platform::Workspace::didActivateApplicationNotification,
      [seen](const platform::Notification& notification) {
        // The answer is optional, and a notification without an application adds nothing to the
        // list.
        const auto application = platform::Workspace::activatedApplication(notification);
        if (application)
          seen->append({application->localizedName(), application->bundleIdentifier()});
      });
  return seen;
}

TEST(WorkspaceActivations, EveryWorkspaceAnnouncesTheActivationsMadeSinceItWasCreatedInOrder) {
  protection_testing::ExportedMac exported;
  AppHarness app;
  // Made before either workspace exists, so "Earlier" must be missing from both lists.
  ASSERT_TRUE(exported.mac.activateApplication("Earlier", "com.example.earlier"));

  platform::Workspace first;
  platform::Workspace second;
  // Declared after the workspaces and therefore destroyed before them, taking both lists with it.
  QObject observer;
  QList<Seen>* seenByFirst = watch(first, &observer);
  QList<Seen>* seenBySecond = watch(second, &observer);

  ASSERT_TRUE(exported.mac.activateApplication("Safari", "com.apple.Safari"));
  // An application without an identifier is still announced, with an empty one, and the quotes in
  // its name arrive unchanged.
  ASSERT_TRUE(exported.mac.activateApplication("Say \"Hi\"", ""));
  const QList<Seen> expected = {{"Safari", "com.apple.Safari"}, {"Say \"Hi\"", ""}};
  ASSERT_TRUE(waitUntil([&] { return seenByFirst->size() >= 2 && seenBySecond->size() >= 2; }));
  // The wait above ends as soon as both lists hold two entries; the extra 50 ms gives a surplus or
  // repeated announcement time to show up.
  QTest::qWait(50);
  EXPECT_EQ(*seenByFirst, expected);
  EXPECT_EQ(*seenBySecond, expected);

  // A notification without an application carries none.
  EXPECT_FALSE(platform::Workspace::activatedApplication({"x", QVariant(true)}));
}

TEST(WorkspaceApplications, LocatesBundlesByIdentifierAndShowsTheIconTheyName) {
  protection_testing::ExportedMac exported;
  AppHarness app;
  auto& mac = exported.mac;
  const QString safari = mac.installApplication("Safari.app", "com.apple.Safari");
  const QString terminal = mac.installApplication("Terminal.app", "com.apple.Terminal");
  ASSERT_TRUE(QDir().mkpath(mac.applicationsPath() + "/Utilities"));
  const QString moved = mac.applicationsPath() + "/Utilities/Terminal.app";
  ASSERT_TRUE(QDir().rename(terminal, moved));
  ASSERT_EQ(platform::MacPaths::applicationsFolder(), mac.applicationsPath());

  platform::Workspace workspace;
  EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("com.apple.safari"),
            QUrl::fromLocalFile(safari));
  EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("com.apple.Terminal"),
            QUrl::fromLocalFile(moved));
  EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier(""), std::nullopt);
  EXPECT_EQ(workspace.urlForApplicationWithBundleIdentifier("com.apple"), std::nullopt);

  // An icon named by the bundle's Info.plist.
  QFile info(safari + "/Contents/Info.plist");
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  QByteArray plist = info.readAll();
  info.close();
  plist.replace("<dict>", "<dict>\n<key>CFBundleIconFile</key>\n<string>AppIcon</string>");
  ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
  info.write(plist);
  info.close();
  ASSERT_TRUE(QDir().mkpath(safari + "/Contents/Resources"));
  QImage red(16, 16, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(safari + "/Contents/Resources/AppIcon.png"));
  const QImage shown = workspace.iconForFile(safari).pixmap(16, 16).toImage();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));

  // A bundle that names none shows the desktop's folder icon; bundles alike share the one read.
  const QString mail = mac.installApplication("Mail.app", "com.apple.mail");
  const QIcon folder = workspace.iconForFile(mail);
  EXPECT_EQ(folder.pixmap(32, 32).toImage(),
            QFileIconProvider().icon(QFileInfo(mail)).pixmap(32, 32).toImage());
  EXPECT_EQ(workspace.iconForFile(moved).cacheKey(), folder.cacheKey());
}

}  // namespace
