#pragma once

#include <QString>

// The settings fixed for a build: where the service, the filter and the web pages are, and the
// sign-in clients' identifiers. Each has its default here; a configuration file (JSON object of
// setting name to text, at $TREVLIN_CONFIG or "<config dir>/trevlin/settings.json") overrides
// it, and an environment variable (TREVLIN_ and the name in capitals with underscores, such as
// TREVLIN_API_BASE_URL) overrides both.
struct Configuration {
  QString apiBaseURL;
  QString defaultApiToken;
  QString filterDNSAddress;
  QString googleClientID;
  // Google's OAuth 2.0 authorisation, token and OpenID Connect user-info addresses.
  QString googleAuthorizationURL;
  QString googleTokenURL;
  QString googleUserInfoURL;
  QString facebookAppID;
  QString facebookDialogBaseURL;
  QString facebookGraphBaseURL;
  QString liveChatURL;
  QString webSiteURL;

  static const Configuration& shared();
  // Reads the defaults, the file and the environment again (tests change them).
  static void reload();
};
