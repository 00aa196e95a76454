#include "common/Configuration.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <array>

namespace {

// The local server that plays the outside services in development.
constexpr auto localService = "http://127.0.0.1:8484";

struct Setting {
  const char* name;
  const char* environment;
  QString Configuration::*field;
  QString defaultValue;
};

std::array<Setting, 12> settings() {
  const QString local = QString::fromLatin1(localService);
  return {{
      {"apiBaseURL", "TREVLIN_API_BASE_URL", &Configuration::apiBaseURL, local + "/api/v3/"},
      // No token is built in: the deployment supplies it.
      {"defaultApiToken", "TREVLIN_DEFAULT_API_TOKEN", &Configuration::defaultApiToken, ""},
      {"filterDNSAddress", "TREVLIN_FILTER_DNS_ADDRESS", &Configuration::filterDNSAddress,
       "127.0.2.53"},
      {"googleClientID", "TREVLIN_GOOGLE_CLIENT_ID", &Configuration::googleClientID,
       "trevlin-local.apps.googleusercontent.com"},
      {"googleAuthorizationURL", "TREVLIN_GOOGLE_AUTHORIZATION_URL",
       &Configuration::googleAuthorizationURL, local + "/google/o/oauth2/v2/auth"},
      {"googleTokenURL", "TREVLIN_GOOGLE_TOKEN_URL", &Configuration::googleTokenURL,
       local + "/google/token"},
      {"googleUserInfoURL", "TREVLIN_GOOGLE_USER_INFO_URL", &Configuration::googleUserInfoURL,
       local + "/google/oauth2/v3/userinfo"},
      {"facebookAppID", "TREVLIN_FACEBOOK_APP_ID", &Configuration::facebookAppID, "1000000000"},
      {"facebookDialogBaseURL", "TREVLIN_FACEBOOK_DIALOG_BASE_URL",
       &Configuration::facebookDialogBaseURL, local + "/facebook/dialog"},
      {"facebookGraphBaseURL", "TREVLIN_FACEBOOK_GRAPH_BASE_URL",
       &Configuration::facebookGraphBaseURL, local + "/facebook/graph"},
      {"liveChatURL", "TREVLIN_LIVE_CHAT_URL", &Configuration::liveChatURL, local + "/livechat/"},
      {"webSiteURL", "TREVLIN_WEB_SITE_URL", &Configuration::webSiteURL, local},
  }};
}

QJsonObject readFile() {
  QString path = qEnvironmentVariable("TREVLIN_CONFIG");
  if (path.isEmpty()) {
    path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/trevlin/settings.json");
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

Configuration load() {
  Configuration configuration;
  const QJsonObject file = readFile();
  for (const Setting& setting : settings()) {
    QString value = setting.defaultValue;
    const QJsonValue fromFile = file.value(QLatin1String(setting.name));
    if (fromFile.isString()) value = fromFile.toString();
    if (qEnvironmentVariableIsSet(setting.environment)) value = qEnvironmentVariable(setting.environment);
    configuration.*setting.field = value;
  }
  return configuration;
}

Configuration& current() {
  static Configuration configuration = load();
  return configuration;
}

}  // namespace

const Configuration& Configuration::shared() { return current(); }

void Configuration::reload() { current() = load(); }
