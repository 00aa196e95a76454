#include "platform/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

}  // namespace
