#pragma once

#include "DevServer.h"

#include <optional>

namespace devserver {

// Google's and Facebook's sign-in, played on loopback for one fixed user of each:
// - "/google/o/oauth2/v2/auth": the authorisation page, which approves at once and sends the
//   browser back to "redirect_uri" with a code and the state (a PKCE challenge is required);
// - "/google/token": the code for an access token (POST; the code verifier must match);
// - "/google/oauth2/v3/userinfo": the OpenID Connect profile for the bearer token;
// - "/facebook/dialog/v7.0/dialog/oauth": the OAuth dialog, which approves at once and sends
//   the browser back to "redirect_uri" with the access token and the state in the fragment;
// - "/facebook/graph/me": the user's id and e-mail address for "access_token".
// Other paths: none.
std::optional<DevServer::Reply> serveSignInProvider(const DevServer::Request& request);

// The users these providers sign in.
namespace googleUser {
inline constexpr const char* sub = "108000000000000000001";
inline constexpr const char* email = "google.user@example.com";
inline constexpr const char* name = "Google User";
inline constexpr const char* givenName = "Google";
inline constexpr const char* familyName = "User";
inline constexpr const char* picture = "https://lh3.googleusercontent.com/a/trevlin-local-user";
}  // namespace googleUser
namespace facebookUser {
inline constexpr const char* id = "10200000000000001";
inline constexpr const char* email = "facebook.user@example.com";
}  // namespace facebookUser

}  // namespace devserver
