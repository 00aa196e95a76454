/*
 * Builds one Configuration from a table of settings and keeps it for the process. Each row of the
 * table ties a file name, an environment variable and a built-in value to the member that holds
 * the setting, so one loop can treat them all alike. The first use of shared() loads the values;
 * reload() loads again and assigns over the same object, so references handed out earlier stay
 * valid and show the new values. The service address is checked last, once its final value is
 * known.
 */
#include "common/Configuration.h"

#include "common/BuildSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>
#include <array>
#include <cstdio>

namespace {

struct Setting {
  const char* name;
  const char* environment;
  QString Configuration::*field;
  const char* buildValue;
};

// The size is written out: a thirteenth row does not compile until 12 is raised, while a size
// larger than the number of rows would leave rows of null pointers for load() to follow.
constexpr std::array<Setting, 12> settings{{
    {"apiBaseURL", "TREVLIN_API_BASE_URL", &Configuration::apiBaseURL, buildsettings::apiBaseURL},
    {"defaultApiToken", "TREVLIN_DEFAULT_API_TOKEN", &Configuration::defaultApiToken,
     buildsettings::defaultApiToken},
    {"filterDNSAddress", "TREVLIN_FILTER_DNS_ADDRESS", &Configuration::filterDNSAddress,
     buildsettings::filterDNSAddress},
    {"googleClientID", "TREVLIN_GOOGLE_CLIENT_ID", &Configuration::googleClientID,
     buildsettings::googleClientID},
    {"googleAuthorizationURL", "TREVLIN_GOOGLE_AUTHORIZATION_URL",
     &Configuration::googleAuthorizationURL, buildsettings::googleAuthorizationURL},
    {"googleTokenURL", "TREVLIN_GOOGLE_TOKEN_URL", &Configuration::googleTokenURL,
     buildsettings::googleTokenURL},
    {"googleUserInfoURL", "TREVLIN_GOOGLE_USER_INFO_URL", &Configuration::googleUserInfoURL,
     buildsettings::googleUserInfoURL},
    {"facebookAppID", "TREVLIN_FACEBOOK_APP_ID", &Configuration::facebookAppID,
     buildsettings::facebookAppID},
    {"facebookDialogBaseURL", "TREVLIN_FACEBOOK_DIALOG_BASE_URL",
     &Configuration::facebookDialogBaseURL, buildsettings::facebookDialogBaseURL},
    {"facebookGraphBaseURL", "TREVLIN_FACEBOOK_GRAPH_BASE_URL",
     &Configuration::facebookGraphBaseURL, buildsettings::facebookGraphBaseURL},
    {"liveChatURL", "TREVLIN_LIVE_CHAT_URL", &Configuration::liveChatURL,
     buildsettings::liveChatURL},
    {"webSiteURL", "TREVLIN_WEB_SITE_URL", &Configuration::webSiteURL, buildsettings::webSiteURL},
}};

// A file that is absent, cannot be opened or does not hold a JSON object gives an empty object, in
// which load() finds no setting, so the values it already has remain.
QJsonObject readFile() {
  QString path = qEnvironmentVariable("TREVLIN_CONFIG");
  // A variable set to the empty text counts as not set here, and the default path is used.
  if (path.isEmpty()) {
    path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/trevlin/settings.json");
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// The local server's address on the port TREVLIN_PORT names; empty when it names none.
QString localServerOnPort() {
  if (!qEnvironmentVariableIsSet("TREVLIN_PORT")) return {};
  bool isNumber = false;
  const int port = qEnvironmentVariable("TREVLIN_PORT").toInt(&isNumber);
  // toInt() clears `isNumber` for a text such as "80a"; 0 and 65536 are numbers but lie outside
  // the range of ports.
  if (!isNumber || port < 1 || port > 65535) {
    std::fprintf(stderr, "TREVLIN_PORT is not a port number; the local server's port is kept\n");
    return {};
  }
  QUrl server(QString::fromUtf8(buildsettings::localServer));
  server.setPort(port);
  return server.toString();
}

// `address` moved to `server` when it is an address of the build's local server.
QString onServer(const QString& address, const QString& server) {
  const QString local = QString::fromUtf8(buildsettings::localServer);
  if (server.isEmpty() || !address.startsWith(local)) return address;
  const QString rest = address.mid(local.size());
  // A matching prefix is not enough. If the local server's address ends in port 80, it is also the
  // start of the same host on port 8080; the rest is then "80", which begins neither a path nor a
  // query, and the address is left alone.
  if (!rest.isEmpty() && !rest.startsWith(u'/') && !rest.startsWith(u'?')) return address;
  return server + rest;
}

Configuration load() {
  Configuration configuration;
  for (const Setting& setting : settings)
    configuration.*setting.field = QString::fromUtf8(setting.buildValue);
  if constexpr (buildsettings::localOverrides) {
    const QString server = localServerOnPort();
    const QJsonObject file = readFile();
    for (const Setting& setting : settings) {
      QString& value = configuration.*setting.field;
      // The move to the port comes first, so it touches built-in values only: an address given by
      // the file or the environment keeps the port written there.
      value = onServer(value, server);
      const QJsonValue fromFile = file.value(QLatin1String(setting.name));
      // A number, a boolean or null in the file is passed over, and the value so far stays.
      if (fromFile.isString()) value = fromFile.toString();
      // Being set is what counts, not having content: a variable holding the empty text empties
      // the setting.
      if (qEnvironmentVariableIsSet(setting.environment))
        value = qEnvironmentVariable(setting.environment);
    }
  }
  // This check stands outside the overrides, so it covers the built-in address as well as one from
  // the file or the environment.
  if (!Configuration::isAllowedServiceAddress(configuration.apiBaseURL,
                                              buildsettings::localOverrides)) {
    std::fprintf(stderr, "The service address \"%s\" is refused: it must be an https address\n",
                 qPrintable(configuration.apiBaseURL));
    configuration.apiBaseURL.clear();
  }
  return configuration;
}

Configuration& current() {
  // Loaded on first use, not at program start.
  static Configuration configuration = load();
  return configuration;
}

}  // namespace

bool Configuration::isAllowedServiceAddress(const QString& address, bool localServer) {
  const QUrl url(address, QUrl::StrictMode);
  // A host name written without a scheme parses as a path, so its host is empty and it is refused
  // here.
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == u"https" || (localServer && scheme == u"http");
}

const Configuration& Configuration::shared() { return current(); }

void Configuration::reload() { current() = load(); }
