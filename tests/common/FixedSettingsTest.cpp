// Configuration compiled as a build for a Mac compiles it: settings fixed by the build.

#include "common/Configuration.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(FixedSettings, neitherTheSettingsFileNorTheEnvironmentChangesThem) {
  QTemporaryDir dir;
  QFile file(dir.filePath("settings.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"filterDNSAddress": "8.8.8.8", "apiBaseURL": "https://own.example/api/v3/"})");
  file.close();
  qputenv("TREVLIN_CONFIG", QFile::encodeName(file.fileName()));
  qputenv("TREVLIN_FACEBOOK_APP_ID", "42");
  qputenv("TREVLIN_PORT", "9123");
  Configuration::reload();

  const Configuration& c = Configuration::shared();
  EXPECT_EQ(c.filterDNSAddress, "192.0.2.53");
  EXPECT_EQ(c.facebookAppID, "1000000000");
  EXPECT_EQ(c.webSiteURL, "http://127.0.0.1:8484");
  // The build's own service address is plain http, which this build refuses.
  EXPECT_EQ(c.apiBaseURL, "");
}

}  // namespace
