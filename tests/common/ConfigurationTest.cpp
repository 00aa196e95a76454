#include "common/Configuration.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A variable that a test sets has to be listed here, since SetUp and TearDown clear just these
// names and TREVLIN_CONFIG.
const char* const addressVariables[] = {"TREVLIN_API_BASE_URL",
                                        "TREVLIN_GOOGLE_AUTHORIZATION_URL",
                                        "TREVLIN_GOOGLE_TOKEN_URL",
                                        "TREVLIN_GOOGLE_USER_INFO_URL",
                                        "TREVLIN_FACEBOOK_DIALOG_BASE_URL",
                                        "TREVLIN_FACEBOOK_GRAPH_BASE_URL",
                                        "TREVLIN_LIVE_CHAT_URL",
                                        "TREVLIN_WEB_SITE_URL",
                                        "TREVLIN_FILTER_DNS_ADDRESS",
                                        "TREVLIN_PORT"};

// Settings read afresh from this build's values, a settings file and the given variables.
class ConfigurationLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : addressVariables) qunsetenv(name);
    // Nothing exists at this path until writeSettingsFile creates it, so a test that skips that
    // helper runs without a settings file.
    qputenv("TREVLIN_CONFIG", QFile::encodeName(dir.filePath("settings.json")));
  }
  void TearDown() override {
    for (const char* name : addressVariables) qunsetenv(name);
    qunsetenv("TREVLIN_CONFIG");
    // The reload has to follow the clearing, or the shared object would carry this test's values
    // into later tests.
    Configuration::reload();
  }
  // The local QFile closes as the helper returns, so the bytes are written out before loaded()
  // reads them. A failed ASSERT leaves this helper but not the calling test.
  void writeSettingsFile(const QByteArray& json) {
    QFile file(dir.filePath("settings.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
  }
  const Configuration& loaded() {
    Configuration::reload();
    return Configuration::shared();
  }
  QTemporaryDir dir;
};

TEST_F(ConfigurationLoad, onePortMovesEveryAddressOfTheLocalServer) {
  qputenv("TREVLIN_PORT", "9123");
  const Configuration& c = loaded();
  const QString server = QStringLiteral("http://127.0.0.1:9123");
  EXPECT_EQ(c.apiBaseURL, server + "/api/v3/");
  EXPECT_EQ(c.googleAuthorizationURL, server + "/google/o/oauth2/v2/auth");
  EXPECT_EQ(c.googleTokenURL, server + "/google/token");
  EXPECT_EQ(c.googleUserInfoURL, server + "/google/oauth2/v3/userinfo");
  EXPECT_EQ(c.facebookDialogBaseURL, server + "/facebook/dialog");
  EXPECT_EQ(c.facebookGraphBaseURL, server + "/facebook/graph");
  EXPECT_EQ(c.liveChatURL, server + "/livechat/");
  EXPECT_EQ(c.webSiteURL, server);
  EXPECT_EQ(c.filterDNSAddress, "127.0.2.53");
}

TEST_F(ConfigurationLoad, anAddressGivenOnItsOwnWinsOverThePort) {
  qputenv("TREVLIN_PORT", "9123");
  // Three sources meet here: the token URL comes from its own variable, the chat URL from the
  // file, and the user info URL is built from port 9123.
  qputenv("TREVLIN_GOOGLE_TOKEN_URL", "http://127.0.0.1:7000/token");
  writeSettingsFile(R"({"liveChatURL": "http://127.0.0.1:7001/chat/", "webSiteURL": 5})");
  const Configuration& c = loaded();
  EXPECT_EQ(c.googleTokenURL, "http://127.0.0.1:7000/token");
  EXPECT_EQ(c.liveChatURL, "http://127.0.0.1:7001/chat/");
  EXPECT_EQ(c.webSiteURL, "http://127.0.0.1:9123");  // not a text in the file
  EXPECT_EQ(c.googleUserInfoURL, "http://127.0.0.1:9123/google/oauth2/v3/userinfo");
}

TEST_F(ConfigurationLoad, aPortThatIsNoPortIsIgnored) {
  // 65536 is one above the highest port and 80a has a trailing letter. Such a value is dropped
  // whole, so the address keeps port 8484 instead of becoming port 80.
  for (const char* port : {"0", "65536", "80a", ""}) {
    qputenv("TREVLIN_PORT", port);
    EXPECT_EQ(loaded().apiBaseURL, "http://127.0.0.1:8484/api/v3/") << port;
  }
}

struct AddressCase {
  const char* address;
  bool localServer;
  bool allowed;
};
void PrintTo(const AddressCase& c, std::ostream* os) {
  *os << (*c.address ? c.address : "no address") << (c.localServer ? " for the local server" : "");
}

class ServiceAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddress, isAllowedOverHttpsOrInABuildForTheLocalServer) {
  const AddressCase& c = GetParam();
  EXPECT_EQ(Configuration::isAllowedServiceAddress(QString::fromUtf8(c.address), c.localServer),
            c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAddress,
    ::testing::Values(AddressCase{"https://api.example.com/api/v3/", false, true},
                      AddressCase{"HTTPS://api.example.com/api/v3/", false, true},
                      AddressCase{"http://api.example.com/api/v3/", false, false},
                      AddressCase{"http://127.0.0.1:8484/api/v3/", false, false},
                      AddressCase{"http://127.0.0.1:8484/api/v3/", true, true},
                      AddressCase{"ftp://api.example.com/", true, false},
                      AddressCase{"https:///api/v3/", false, false}, AddressCase{"", true, false}));

}  // namespace
