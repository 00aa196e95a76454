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

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

namespace {

// One defaults domain per test process; each test runs in a process of its own.
class UserDefaultsTest : public ::testing::Test {
 protected:
  // The path is set before the test body first asks for standard(). The file lives in the
  // fixture's folder and goes away with it.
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
  // Looks at the raw text: the number must be stored unquoted, not as a string.
  EXPECT_TRUE(json.contains("\"user_id\": 42")) << json.constData();
  EXPECT_TRUE(json.contains("\"flag\": true"));

  EXPECT_TRUE(defaults().boolForKey("flag"));
  EXPECT_EQ(defaults().integerForKey("user_id"), 42);
  // Set from a plain int, yet read back as a 64-bit value.
  EXPECT_EQ(defaults().object("user_id").typeId(), QMetaType::LongLong);
  EXPECT_EQ(defaults().stringForKey("CurrentLanguage"), "fr");
  EXPECT_EQ(defaults().stringArrayForKey("blockedAppDetails"), QStringList({"Safari", "Chess"}));
}

TEST_F(UserDefaultsTest, missingValuesAndOtherTypesReadAsTheirDefaults) {
  defaults().setInteger("number", 7);
  EXPECT_FALSE(defaults().boolForKey("missing"));
  EXPECT_EQ(defaults().integerForKey("missing"), 0);
  EXPECT_EQ(defaults().stringForKey("missing"), std::nullopt);
  // A number is not converted to a text or a list, but it does read as a bool: 7 gives true.
  EXPECT_EQ(defaults().stringForKey("number"), std::nullopt);
  EXPECT_TRUE(defaults().boolForKey("number"));
  EXPECT_EQ(defaults().stringArrayForKey("number"), std::nullopt);
}

TEST_F(UserDefaultsTest, removingTheDomainRemovesEveryKey) {
  defaults().setBool("isLogin", true);
  defaults().setObject("user_email", QStringLiteral("a@b.c"));
  defaults().removePersistentDomain();
  ASSERT_TRUE(defaults().synchronize());
  // A removed key reads as an invalid QVariant, the same as one that was never set.
  EXPECT_EQ(defaults().object("isLogin"), QVariant());
  EXPECT_EQ(defaults().object("user_email"), QVariant());
}

// Gives the permission bits without the file type, or 0 when stat fails, which matches none of the
// modes expected below.
mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// A file that cannot be opened or parsed gives an empty object, so a check that a key is absent
// proves something only beside a check that another is present.
QJsonObject fileContent(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(UserDefaultsModes, aReadOrSavedFileIsPrivateInAFolderThatKeepsItsMode) {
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
  // Made private at start, before any change.
  EXPECT_EQ(modeOf(path), 0600u);
  defaults.setObject("user_email", QStringLiteral("a@b.c"));
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(dir.path()), 0755u);
  EXPECT_EQ(fileContent(path).value("user_email"), "a@b.c");
}

TEST(FileManagerFolders, foldersMadeArePrivateAndFoldersThereKeepTheirModes) {
  QTemporaryDir dir;
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  // Both missing levels are created, and each gets 0700, not just the last one.
  ASSERT_TRUE(platform::FileManager::createDirectory(dir.filePath("trevlin/mac")));
  EXPECT_EQ(modeOf(dir.path()), 0755u);
  EXPECT_EQ(modeOf(dir.filePath("trevlin")), 0700u);
  EXPECT_EQ(modeOf(dir.filePath("trevlin/mac")), 0700u);

  ASSERT_TRUE(QDir().mkdir(dir.filePath("shared")));
  ::chmod(QFile::encodeName(dir.filePath("shared")).constData(), 0755);
  // A folder that is already there counts as success.
  EXPECT_TRUE(platform::FileManager::createDirectory(dir.filePath("shared")));
  EXPECT_EQ(modeOf(dir.filePath("shared")), 0755u);

  QFile file(dir.filePath("plain"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // A regular file stands where a parent folder is needed, so creation must fail.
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
  // Declared after dir, so it runs before the temporary folder is deleted, also on a skip or a
  // failed assertion. Where nothing was mounted the call fails and its result is ignored.
  const auto unmount =
      qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
  // Must come before the first save: a file system mounted later would hide a file already written
  // to the folder.
  if (!GetParam().prepare(folder)) GTEST_SKIP() << "this host cannot make such a folder";
  const QString path = folder + "/defaults.json";
  platform::UserDefaults::setStandardPath(path);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setBool("isLogin", true);
  defaults.setBool("dnsLastStatus", true);
  // This small save has to succeed under the same restriction, as it makes the previous file that
  // the failed save must leave alone.
  ASSERT_TRUE(defaults.synchronize());

  testing::internal::CaptureStdout();
  // 1500 names of 23 characters are 34,500 bytes before any quotes, more than either the 28 KiB
  // left on the small disk or the 16 KiB file limit.
  defaults.setObject("blockedAppDetails",
                     QStringList(1500, QStringLiteral("A long application name")));
  const bool saved = defaults.synchronize();
  // Capture ends before the first check, so failure messages still reach the real output.
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(saved);
  EXPECT_NE(output.find("Preferences not saved to " + path.toStdString()), std::string::npos)
      << output;

  const QJsonObject kept = fileContent(path);
  EXPECT_EQ(kept.value("isLogin"), true);
  EXPECT_EQ(kept.value("dnsLastStatus"), true);
  EXPECT_FALSE(kept.contains("blockedAppDetails"));
  // Leftovers would have names starting with a dot, which entryList leaves out unless Hidden is
  // given.
  EXPECT_TRUE(QDir(folder).entryList({".defaults.json*"}, QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ(defaults.stringArrayForKey("blockedAppDetails")->size(), 1500);

  GetParam().restore(folder);
  // The value is not set again, so the failed save must have left the change still waiting to be
  // written.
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

// The files that saves cut short left beside the preferences, named as the writer names them
// ("." and the file's name, a dot and six letters or digits), go at start; files of other
// names, of another user or held by a live writer stay.
TEST(UserDefaultsLeftovers, areRemovedAtStartWhenNoWriterHoldsThem) {
  QTemporaryDir dir;
  const auto make = [&](const QString& name) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"isLogin\": tr");
  };
  const QStringList leftovers{".defaults.json.a1B2c3", ".defaults.json.ZZZZZZ",
                              ".defaults.json.000000"};
  for (const QString& name : leftovers) make(name);
  QStringList kept{".defaults.json.a1B2c", ".defaults.json.a1B2c3d", ".defaults.json.a1B-c3",
                   ".other.json.a1B2c3",   "defaults.json.damaged",  ".defaults.json.held00"};
  for (const QString& name : kept) make(name);
  // A save under way holds its file locked (here, this test does).
  const int held = ::open(QFile::encodeName(dir.filePath(".defaults.json.held00")).constData(),
                          O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  if (::geteuid() == 0) {
    make(".defaults.json.nobody");
    ASSERT_EQ(
        ::chown(QFile::encodeName(dir.filePath(".defaults.json.nobody")).constData(), 65534, 65534),
        0);
    kept << ".defaults.json.nobody";
  }

  platform::UserDefaults::setStandardPath(dir.filePath("defaults.json"));
  EXPECT_FALSE(platform::UserDefaults::standard().boolForKey("isLogin"));
  ::close(held);
  QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  kept.sort();
  EXPECT_EQ(left, kept);
}

// A preferences file that this process cannot read. As root, whom no mode stops, the process
// takes the rights of another user (to whom the folder is given, so that a save could replace
// the file); otherwise the file loses its reading right.
class UnreadableFile {
 public:
  UnreadableFile(const QString& folder, const QString& path) : folder_(folder), path_(path) {}
  ~UnreadableFile() { makeReadable(); }

  bool makeUnreadable() {
    if (::geteuid() != 0) return ::chmod(QFile::encodeName(path_).constData(), 0) == 0;
    if (::chown(QFile::encodeName(folder_).constData(), 65534, 65534) != 0 ||
        ::chmod(QFile::encodeName(path_).constData(), 0600) != 0 || ::seteuid(65534) != 0)
      return false;
    otherUser_ = true;
    return true;
  }
  void makeReadable() {
    if (otherUser_) {
      otherUser_ = false;
      EXPECT_EQ(::seteuid(0), 0);
    } else {
      ::chmod(QFile::encodeName(path_).constData(), 0600);
    }
  }

 private:
  QString folder_;
  QString path_;
  bool otherUser_ = false;
};

QByteArray bytesOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What happens to the preferences while their file cannot be read, and what the file holds once
// it can be read again.
struct WhileUnreadable {
  const char* name;
  void (*changes)(platform::UserDefaults& defaults);
  QJsonObject expected;
};

void PrintTo(const WhileUnreadable& c, std::ostream* out) { *out << c.name; }

class UserDefaultsUnreadable : public ::testing::TestWithParam<WhileUnreadable> {};

const QJsonObject storedBefore{{"isLogin", true},       {"isPinSeted", true},
                               {"dnsLastStatus", true}, {"blockedAppDetails", QJsonArray{"Chess"}},
                               {"user_email", "a@b.c"}, {"CurrentLanguage", "en"}};

QJsonObject storedWith(const QJsonObject& changes, const QStringList& removed = {}) {
  QJsonObject object = storedBefore;
  for (auto it = changes.begin(); it != changes.end(); ++it) object.insert(it.key(), *it);
  for (const QString& key : removed) object.remove(key);
  return object;
}

TEST_P(UserDefaultsUnreadable, neverWritesOverTheFileAndTakesItBackUnderTheChanges) {
  QTemporaryDir dir;
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  const QString folder = dir.filePath("prefs");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/defaults.json";
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(storedBefore).toJson());
  }
  const QByteArray before = bytesOf(path);
  UnreadableFile unreadable(folder, path);

  testing::internal::CaptureStdout();
  ASSERT_TRUE(unreadable.makeUnreadable());
  platform::UserDefaults::setStandardPath(path);
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_FALSE(defaults.boolForKey("dnsLastStatus"));
  defaults.setBool("isPinSeted", false);  // as the status sync stores it on a first launch
  GetParam().changes(defaults);
  EXPECT_FALSE(defaults.synchronize());
  unreadable.makeReadable();
  const std::string output = testing::internal::GetCapturedStdout();

  EXPECT_EQ(bytesOf(path), before);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"defaults.json"});
  const std::string named = path.toStdString();
  EXPECT_NE(output.find("Preferences cannot be read from " + named + " (Permission denied)"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("Preferences not saved to " + named +
                        " (it cannot be read: Permission denied); the previous file is kept"),
            std::string::npos)
      << output;

  // Readable again: the next use takes the file in, the changes made meanwhile on top.
  testing::internal::CaptureStdout();
  const bool protection = defaults.boolForKey("dnsLastStatus");
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Preferences read again from " + named),
            std::string::npos);
  EXPECT_TRUE(protection);
  EXPECT_EQ(fileContent(path), GetParam().expected);
  EXPECT_EQ(defaults.stringArrayForKey("blockedAppDetails"), QStringList{"Chess"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDefaultsUnreadable,
    ::testing::Values(
        WhileUnreadable{
            "keysSetAndRemoved",
            [](platform::UserDefaults& defaults) {
              defaults.setObject("CurrentLanguage", QStringLiteral("fr"));
              defaults.setObject("user_name", QStringLiteral("Ann"));
              defaults.removeObject("user_email");
            },
            storedWith({{"isPinSeted", false}, {"CurrentLanguage", "fr"}, {"user_name", "Ann"}},
                       {"user_email"})},
        // As the end of a session does it: the kept keys are those in memory, and the domain
        // removed meanwhile is the one in memory.
        WhileUnreadable{"domainRemoved",
                        [](platform::UserDefaults& defaults) {
                          defaults.setInteger("attemp", 2);
                          defaults.removePersistentDomain();
                          defaults.setBool("isLogin", false);
                          defaults.setBool("isLoggedOut", true);
                        },
                        storedWith({{"isLogin", false}, {"isLoggedOut", true}}, {"isPinSeted"})}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
