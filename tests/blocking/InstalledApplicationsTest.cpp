// The installed-application listing of the sidebar over a simulated /Applications: which
// bundles become rows, under which name, and that each keeps its own identifier, location and
// icon when others are left out.

#include "HomeScreenFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <algorithm>

#include <cstdio>

namespace blocking_testing {
namespace {

using protection_testing::printedLines;

// A bundle whose Info.plist names an icon of one colour, so that rows can be told apart.
void installWithIcon(trevlin::hostsim::SimulatedMac& mac, const QString& bundleName,
                     const QString& identifier, const QColor& colour) {
  // The answer is the path of the new bundle; an empty one means that it could not be installed.
  const QString bundle = mac.installApplication(bundleName, identifier);
  ASSERT_FALSE(bundle.isEmpty());
  QFile info(bundle + "/Contents/Info.plist");
  ASSERT_TRUE(info.open(QIODevice::ReadOnly));
  QByteArray plist = info.readAll();
  info.close();
  // The icon entry goes directly after the opening tag, which keeps the identifier written by the
  // installation in place.
  plist.replace("<dict>", "<dict>\n<key>CFBundleIconFile</key>\n<string>AppIcon.png</string>");
  ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
  info.write(plist);
  info.close();
  ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/Resources"));
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(bundle + "/Contents/Resources/AppIcon.png"));
}

// Samples the middle of the 16 by 16 picture. The test icons have a single colour, so one pixel is
// enough to tell whose icon a row carries.
QColor iconColour(const ApplicationDetail& detail) {
  return detail.icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

QStringList names(const QVector<ApplicationDetail>& rows) {
  QStringList list;
  for (const ApplicationDetail& row : rows) list << row.name;
  return list;
}

// A sidebar made and loaded as the home screen makes it, without the rest of the application.
std::shared_ptr<SidebarViewController> loadedSidebar() {
  // Asking for the view loads it, and the listing is complete when this returns. Bundles must
  // therefore be installed, and the exported Mac and the harness made, before the call.
  auto sidebar = std::make_shared<SidebarViewController>();
  sidebar->view();
  return sidebar;
}

TEST(InstalledApplications, ListsTheTopLevelBundlesButThisOneUnderTheirNamesWithoutDotApp) {
  // The Mac has to exist before the harness, which then uses it; the other tests here keep the
  // same order.
  protection_testing::ExportedMac exported;
  AppHarness app;
  auto& mac = exported.mac;
  // "TREVLIN.app" is left out but "trevlin.app" stays, so the comparison is case-sensitive. Every
  // ".app" in a name is removed, not just the last: "Web.apps.app" loses two of them and becomes
  // "Webs".
  for (const char* bundle : {"Safari.app", "TREVLIN.app", "trevlin.app", "Web.apps.app"}) {
    ASSERT_FALSE(mac.installApplication(bundle, QStringLiteral("com.example.") + bundle).isEmpty());
  }
  // Neither a bundle one folder down nor a plain file without the ending may become a row.
  ASSERT_TRUE(QDir().mkpath(mac.applicationsPath() + "/Utilities/Inner.app/Contents"));
  QFile stray(mac.applicationsPath() + "/notes.txt");
  ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
  stray.close();

  std::shared_ptr<SidebarViewController> sidebar;
  const QStringList lines = printedLines([&] { sidebar = loadedSidebar(); });

  QStringList listed = names(sidebar->wholeData);
  // Sorted because the order of the listing is not what is tested here. Capitals sort before small
  // letters, which puts "trevlin" last.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (QStringList{"Safari", "Webs", "trevlin"}));
  for (const ApplicationDetail& row : sidebar->wholeData) EXPECT_FALSE(row.state);
  // titles and urlss run parallel to wholeData, so they must have as many entries as there are
  // rows.
  EXPECT_EQ(sidebar->titles.size(), 3);
  EXPECT_EQ(sidebar->urlss.size(), 3);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const QString& line) { return line.startsWith("Whole Data - ["); }));
  // This application's bundle was never looked up.
  for (const QStringList& call : mac.calls()) EXPECT_NE(call.last(), "TREVLIN.app");
}

TEST(InstalledApplications, LeftOutApplicationsTakeOnlyTheirOwnNameIconAndLocationWithThem) {
  protection_testing::ExportedMac exported;
  AppHarness app;
  auto& mac = exported.mac;
  // Listed in this order; B and C have no identifier, so their lookups fail in a row.
  installWithIcon(mac, "A.app", "com.example.a", Qt::red);
  installWithIcon(mac, "B.app", "", Qt::green);
  installWithIcon(mac, "C.app", "", Qt::blue);
  installWithIcon(mac, "D.app", "com.example.d", Qt::yellow);

  const auto sidebar = loadedSidebar();

  EXPECT_EQ(names(sidebar->wholeData), (QStringList{"A", "D"}));
  EXPECT_EQ(sidebar->titles, (QStringList{"A.app", "D.app"}));
  ASSERT_EQ(sidebar->urlss.size(), 2);
  EXPECT_EQ(sidebar->urlss.at(0), QUrl::fromLocalFile(mac.applicationsPath() + "/A.app"));
  EXPECT_EQ(sidebar->urlss.at(1), QUrl::fromLocalFile(mac.applicationsPath() + "/D.app"));
  EXPECT_EQ(iconColour(sidebar->wholeData.at(0)), QColor(Qt::red));
  EXPECT_EQ(iconColour(sidebar->wholeData.at(1)), QColor(Qt::yellow));
  EXPECT_EQ(sidebar->wholeData.at(0).bundleIdentifier, "com.example.a");
  EXPECT_EQ(sidebar->wholeData.at(1).bundleIdentifier, "com.example.d");
  // Every answer is kept, the failed ones too; an identifier loses its closing line feed.
  ASSERT_EQ(sidebar->bundles.size(), 4);
  EXPECT_EQ(sidebar->bundles.at(0), "com.example.a");
  EXPECT_TRUE(sidebar->bundles.at(1).contains("execution error"));
  EXPECT_TRUE(sidebar->bundles.at(2).contains("execution error"));
  EXPECT_EQ(sidebar->bundles.at(3), "com.example.d");
}

TEST(InstalledApplications, AnEmptyIdentifierAnswerLeavesTheApplicationOut) {
  protection_testing::ExportedMac exported;
  AppHarness app;
  ASSERT_FALSE(exported.mac.installApplication("Safari.app", "com.apple.Safari").isEmpty());
  // The lookup now answers with nothing at all, which differs from the error text that a bundle
  // without an identifier gives.
  ASSERT_TRUE(exported.mac.setQuiet("osascript", "-e"));

  const auto sidebar = loadedSidebar();

  // The empty answer is still recorded, although the application gets no row.
  EXPECT_EQ(sidebar->bundles, QStringList{""});
  EXPECT_TRUE(sidebar->wholeData.isEmpty());
  EXPECT_TRUE(sidebar->titles.isEmpty());
}

TEST(InstalledApplications, ANameWithScriptCharactersReachesTheLookupOnlyAsItsArgument) {
  protection_testing::ExportedMac exported;
  AppHarness app;
  // Quotes, an ampersand, a command substitution and a script keyword: each would change the
  // meaning of a script or shell line if the name were pasted into it.
  const QString name = "Say \"Hi\" & $(touch pwned); end run.app";
  ASSERT_FALSE(exported.mac.installApplication(name, "com.example.say-hi").isEmpty());

  const auto sidebar = loadedSidebar();

  EXPECT_EQ(names(sidebar->wholeData), QStringList{"Say \"Hi\" & $(touch pwned); end run"});
  QList<QStringList> lookups;
  // A recorded call starts with the program's name and continues with its arguments.
  for (const QStringList& call : exported.mac.calls()) {
    if (call.first() == "osascript") lookups << call;
  }
  ASSERT_EQ(lookups.size(), 1);
  EXPECT_EQ(lookups.first().last(), name);
  // The "--" before the name ends the options, so a name that begins with a dash is not taken for
  // one.
  EXPECT_EQ(lookups.first().at(lookups.first().size() - 2), "--");
  // Had a shell expanded the name, "touch pwned" would have left this file behind.
  EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/pwned"));
}

TEST(InstalledApplications, EachNameIsOneWholeDirectoryEntry) {
  protection_testing::ExportedMac exported;
  AppHarness app;
  auto& mac = exported.mac;
  ASSERT_FALSE(mac.installApplication("Safari.app", "com.apple.Safari").isEmpty());
  // A listing split at line feeds would turn this one bundle into "line1" and a second
  // "Safari.app".
  ASSERT_FALSE(mac.installApplication("line1\nSafari.app", "com.example.line").isEmpty());
  // A name that is not UTF-8 cannot be named to the script tool: it is reported, not lost.
  ASSERT_FALSE(mac.installApplication("Cafe.app", "com.example.cafe").isEmpty());
  const QByteArray applications = QFile::encodeName(mac.applicationsPath());
  // The C function takes raw bytes, which a QString path cannot carry faithfully. The byte 0xE9
  // announces a longer UTF-8 sequence, but a "." follows, so the name is invalid.
  ASSERT_EQ(::rename((applications + "/Cafe.app").constData(),
                     (applications + "/Caf\xe9.app").constData()),
            0);

  std::shared_ptr<SidebarViewController> sidebar;
  const QStringList lines = printedLines([&] { sidebar = loadedSidebar(); });

  QStringList listed = names(sidebar->wholeData);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (QStringList{"Safari", "line1\nSafari"}));
  ASSERT_EQ(sidebar->titles.size(), 2);
  for (qsizetype i = 0; i < sidebar->titles.size(); ++i) {
    // The location is built from the title with its ending, line feed included, and not from the
    // shortened row name.
    EXPECT_EQ(sidebar->urlss.at(i),
              QUrl::fromLocalFile(mac.applicationsPath() + "/" + sidebar->titles.at(i)));
  }
  // The match stops at "Caf", so it does not depend on how the invalid byte is printed.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
    return line.startsWith("Application name is not UTF-8, left out - Caf");
  }));
}

// A bundle whose Info.plist, well formed in the XML or the text form, names its identifier and
// then nests tens of thousands of arrays or dictionaries: read level by level, it would overflow
// the stack.
void installDeeplyNested(trevlin::hostsim::SimulatedMac& mac, const QString& bundleName,
                         const QString& identifier, bool textForm) {
  const QString bundle = mac.installApplication(bundleName, identifier);
  ASSERT_FALSE(bundle.isEmpty());
  QByteArray plist;
  if (textForm) {
    const int levels = 180000;  // 900 KB of braces
    plist = "{ CFBundleIdentifier = \"" + identifier.toUtf8() +
            "\"; Nested = " + QByteArray("{ a = ").repeated(levels) + "x" +
            QByteArray("; }").repeated(levels) + "; }";
  } else {
    const int levels = 65000;  // 975 KB of arrays
    plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>" +
        identifier.toUtf8() + "</string><key>Nested</key>" +
        QByteArray("<array>").repeated(levels) + QByteArray("</array>").repeated(levels) +
        "</dict></plist>";
  }
  QFile info(bundle + "/Contents/Info.plist");
  ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(info.write(plist), plist.size());
}

// At every signed-in start the listing reads the Info.plist of every bundle: a deeply nested
// one is left out with a line that names it, and the home screen and the list come as usual.
TEST(InstalledApplications, AnInfoPlistNestedTooDeepLeavesItsApplicationOutAndTheListShown) {
  HomeScreen home;
  installDeeplyNested(home.mac(), "Deep Arrays.app", "com.example.deeparrays", false);
  installDeeplyNested(home.mac(), "Deep Braces.app", "com.example.deepbraces", true);

  ::testing::internal::CaptureStderr();
  const bool launched = home.launch();
  const QString logged = QString::fromStdString(::testing::internal::GetCapturedStderr());
  ASSERT_TRUE(launched);

  EXPECT_EQ(names(home.sidebar->wholeData), (QStringList{"Mail", "Safari"}));
  const auto screen = home.openBlockApps();
  ASSERT_TRUE(screen);
  EXPECT_EQ(home.contentClass(), std::string("BlockAppsViewController"));
  EXPECT_EQ(screen->blockAppsTableView->rowCount(), 2);
  EXPECT_NE(switchFor(*screen, "Safari"), nullptr);
  for (const QString bundle : {"Deep Arrays.app", "Deep Braces.app"}) {
    EXPECT_TRUE(logged.contains(home.mac().applicationsPath() + "/" + bundle +
                                "/Contents/Info.plist is not a property list that can be read"))
        << logged.toStdString();
  }
}

TEST(InstalledApplications, AnEmptyApplicationsFolderGivesNoRows) {
  protection_testing::ExportedMac exported;
  AppHarness app;
  const auto sidebar = loadedSidebar();
  EXPECT_TRUE(sidebar->wholeData.isEmpty());
  EXPECT_TRUE(sidebar->bundles.isEmpty());
}

}  // namespace
}  // namespace blocking_testing
