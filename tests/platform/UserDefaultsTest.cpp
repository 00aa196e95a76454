#include "platform/UserDefaults.h"

#include "platform/FileManager.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>

namespace {

// One defaults domain per test process; each test runs in a process of its own.
class UserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::UserDefaults::setStandardPath(dir.filePath("defaults.json")); }
  QTemporaryDir dir;
  platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
};

TEST_F(UserDefaultsTest, keepsEveryValueTypeOnDisk) {
  defaults().setBool("flag", true);
  defaults().setInteger("user_id", 42);
  defaults().setObject("CurrentLanguage", QStringLiteral("fr"));
  defaults().setObject("blockedAppDetails", QStringList{"Safari", "Chess"});
  ASSERT_TRUE(defaults().synchronize());

  QFile file(dir.filePath("defaults.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray json = file.readAll();
  EXPECT_TRUE(json.contains("\"user_id\": 42")) << json.constData();
  EXPECT_TRUE(json.contains("\"flag\": true"));

  EXPECT_TRUE(defaults().boolForKey("flag"));
  EXPECT_EQ(defaults().integerForKey("user_id"), 42);
  EXPECT_EQ(defaults().object("user_id").typeId(), QMetaType::LongLong);
  EXPECT_EQ(defaults().stringForKey("CurrentLanguage"), "fr");
  EXPECT_EQ(defaults().stringArrayForKey("blockedAppDetails"), QStringList({"Safari", "Chess"}));
}

TEST_F(UserDefaultsTest, missingValuesAndOtherTypesReadAsTheirDefaults) {
  defaults().setInteger("number", 7);
  EXPECT_FALSE(defaults().boolForKey("missing"));
  EXPECT_EQ(defaults().integerForKey("missing"), 0);
  EXPECT_EQ(defaults().stringForKey("missing"), std::nullopt);
  EXPECT_EQ(defaults().stringForKey("number"), std::nullopt);
  EXPECT_TRUE(defaults().boolForKey("number"));
  EXPECT_EQ(defaults().stringArrayForKey("number"), std::nullopt);
}

TEST_F(UserDefaultsTest, removingTheDomainRemovesEveryKey) {
  defaults().setBool("isLogin", true);
  defaults().setObject("user_email", QStringLiteral("a@b.c"));
  defaults().removePersistentDomain();
  ASSERT_TRUE(defaults().synchronize());
  EXPECT_EQ(defaults().object("isLogin"), QVariant());
  EXPECT_EQ(defaults().object("user_email"), QVariant());
}

mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

QJsonObject fileContent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(UserDefaultsModes, aSavedFileIsPrivateInAFolderThatKeepsItsMode) {
  QTemporaryDir dir;
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  const QString path = dir.filePath("defaults.json");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("{\"isLogin\": true}");
  old.close();
  ::chmod(QFile::encodeName(path).constData(), 0644);

  platform::UserDefaults::setStandardPath(path);
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_TRUE(defaults.boolForKey("isLogin"));
  defaults.setObject("user_email", QStringLiteral("a@b.c"));
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(dir.path()), 0755u);
  EXPECT_EQ(fileContent(path).value("user_email"), "a@b.c");
}

TEST(FileManagerFolders, foldersMadeArePrivateAndFoldersThereKeepTheirModes) {
  QTemporaryDir dir;
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  ASSERT_TRUE(platform::FileManager::createDirectory(dir.filePath("trevlin/mac")));
  EXPECT_EQ(modeOf(dir.path()), 0755u);
  EXPECT_EQ(modeOf(dir.filePath("trevlin")), 0700u);
  EXPECT_EQ(modeOf(dir.filePath("trevlin/mac")), 0700u);

  ASSERT_TRUE(QDir().mkdir(dir.filePath("shared")));
  ::chmod(QFile::encodeName(dir.filePath("shared")).constData(), 0755);
  EXPECT_TRUE(platform::FileManager::createDirectory(dir.filePath("shared")));
  EXPECT_EQ(modeOf(dir.filePath("shared")), 0755u);

  QFile file(dir.filePath("plain"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_FALSE(platform::FileManager::createDirectory(dir.filePath("plain/sub")));
}

// A save that cannot be completed: the values stay in memory, the previous file stays whole
// and nothing half-written is left beside it; once space is back, the next save succeeds.
struct FailingSave {
  const char* name;
  // Makes writes in `folder` fail; false when this host cannot.
  bool (*prepare)(const QString& folder);
  void (*restore)(const QString& folder);
};

void PrintTo(const FailingSave& save, std::ostream* out) { *out << save.name; }

class UserDefaultsFailingSave : public ::testing::TestWithParam<FailingSave> {};

TEST_P(UserDefaultsFailingSave, keepsThePreviousFileAndSaysSo) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("prefs");
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto unmount =
      qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
  if (!GetParam().prepare(folder)) GTEST_SKIP() << "this host cannot make such a folder";
  const QString path = folder + "/defaults.json";
  platform::UserDefaults::setStandardPath(path);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool("isLogin", true);
  defaults.setBool("dnsLastStatus", true);
  ASSERT_TRUE(defaults.synchronize());

  testing::internal::CaptureStdout();
  defaults.setObject("blockedAppDetails",
                     QStringList(1500, QStringLiteral("A long application name")));
  const bool saved = defaults.synchronize();
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(saved);
  EXPECT_NE(output.find("Preferences not saved to " + path.toStdString()), std::string::npos)
      << output;

  const QJsonObject kept = fileContent(path);
  EXPECT_EQ(kept.value("isLogin"), true);
  EXPECT_EQ(kept.value("dnsLastStatus"), true);
  EXPECT_FALSE(kept.contains("blockedAppDetails"));
  EXPECT_TRUE(QDir(folder).entryList({".defaults.json*"}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ(defaults.stringArrayForKey("blockedAppDetails")->size(), 1500);

  GetParam().restore(folder);
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(fileContent(path).value("blockedAppDetails").toArray().size(), 1500);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDefaultsFailingSave,
    ::testing::Values(
        // A small file system of its own with almost no room left (needs the right to mount).
        FailingSave{"nearlyFullDisk",
                    [](const QString& folder) {
                      const QByteArray name = QFile::encodeName(folder);
                      if (::mount("tmpfs", name.constData(), "tmpfs", 0, "size=128k") != 0)
                        return false;
                      QFile filler(folder + "/.filler");
                      if (!filler.open(QIODevice::WriteOnly)) return false;
                      filler.write(QByteArray(100 * 1024, 'x'));
                      return filler.flush();
                    },
                    [](const QString& folder) { QFile::remove(folder + "/.filler"); }},
        // A limit on the size of any file this process writes, the signal that a write past
        // it sends left at its default action (which ends the process).
        FailingSave{"fileSizeLimit",
                    [](const QString&) {
                      std::signal(SIGXFSZ, SIG_DFL);
                      const rlimit limit{16 * 1024, RLIM_INFINITY};
                      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
                    },
                    [](const QString&) {
                      const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
                      ::setrlimit(RLIMIT_FSIZE, &limit);
                    }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
