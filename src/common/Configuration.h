#pragma once

#include <QString>

// The settings fixed for a build: where the service, the filter and the web pages are, and the
// sign-in clients' identifiers. CMake gives each its value (cmake/BuildSettings.cmake).
//
// Only a build for the simulated Mac and the local server (TREVLIN_LOCAL_OVERRIDES) lets the
// start change them, in this order: TREVLIN_PORT moves every address of the local server to
// that port; a configuration file (JSON object of setting name to text, at $TREVLIN_CONFIG or
// "<config dir>/trevlin/settings.json") replaces any setting; an environment variable (TREVLIN_
// and the name in capitals with underscores, such as TREVLIN_API_BASE_URL) replaces both.
// A build without them ignores the file and the environment.
//
// A service address that is refused (see isAllowedServiceAddress) is left empty, so that no
// request is sent.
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
  // Whether the service may be reached at `address`: an https address, or also a plain-http
  // one in a build for the local server.
  static bool isAllowedServiceAddress(const QString& address, bool localServer);
  // Reads the defaults, the file and the environment again (tests change them).
  static void reload();
};
