#include "SignInProviders.h"

#include <QCryptographicHash>
#include <QMap>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <mutex>

namespace devserver {

namespace {

struct PendingCode {
  QString clientId;
  QString redirectUri;
  QByteArray challenge;
};

struct ProviderState {
  std::mutex mutex;
  QMap<QString, PendingCode> codes;    // Google authorisation codes, used once
  QMap<QString, bool> googleTokens;    // live Google access tokens
  QMap<QString, bool> facebookTokens;  // live Facebook access tokens
};

ProviderState& state() {
  static ProviderState providers;
  return providers;
}

QString newSecret() { return QUuid::createUuid().toString(QUuid::Id128); }

QString queryValue(const DevServer::Request& request, const QString& key) {
  return QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(key, QUrl::FullyDecoded);
}

DevServer::Reply redirect(const QString& location) {
  DevServer::Reply reply = DevServer::Reply::raw(302, {}, "text/plain");
  reply.location = location.toUtf8();
  return reply;
}

DevServer::Reply oauthError(int status, const char* error) {
  return DevServer::Reply::json(status, {{"error", error}});
}

DevServer::Reply googleAuthorize(const DevServer::Request& request) {
  const QString redirectUri = queryValue(request, QStringLiteral("redirect_uri"));
  const QString challenge = queryValue(request, QStringLiteral("code_challenge"));
  if (redirectUri.isEmpty() || queryValue(request, QStringLiteral("client_id")).isEmpty() ||
      queryValue(request, QStringLiteral("response_type")) != QLatin1String("code"))
    return oauthError(400, "invalid_request");
  if (challenge.isEmpty() ||
      queryValue(request, QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
    return oauthError(400, "invalid_request");
  const QString code = newSecret();
  {
    std::lock_guard lock(state().mutex);
    state().codes.insert(
        code, {queryValue(request, QStringLiteral("client_id")), redirectUri, challenge.toUtf8()});
  }
  QUrl target(redirectUri);
  QUrlQuery query(target);
  query.addQueryItem(QStringLiteral("code"), code);
  query.addQueryItem(QStringLiteral("state"), queryValue(request, QStringLiteral("state")));
  target.setQuery(query);
  return redirect(target.toString(QUrl::FullyEncoded));
}

DevServer::Reply googleToken(const DevServer::Request& request) {
  if (request.method != "POST") return oauthError(405, "invalid_request");
  if (request.field(QStringLiteral("grant_type")).value_or(QString()) !=
      QLatin1String("authorization_code"))
    return oauthError(400, "unsupported_grant_type");
  const QString code = request.field(QStringLiteral("code")).value_or(QString());
  const QByteArray verifier =
      request.field(QStringLiteral("code_verifier")).value_or(QString()).toUtf8();
  std::lock_guard lock(state().mutex);
  const auto pending = state().codes.find(code);
  if (pending == state().codes.end()) return oauthError(400, "invalid_grant");
  const PendingCode expected = *pending;
  state().codes.erase(pending);
  const QByteArray challenge =
      QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  if (verifier.isEmpty() || challenge != expected.challenge ||
      request.field(QStringLiteral("client_id")).value_or(QString()) != expected.clientId)
    return oauthError(400, "invalid_grant");
  const QString token = newSecret();
  state().googleTokens.insert(token, true);
  return DevServer::Reply::json(200, {{"access_token", token.toStdString()},
                                      {"token_type", "Bearer"},
                                      {"expires_in", 3599},
                                      {"scope", "openid email profile"}});
}

DevServer::Reply googleUserInfo(const DevServer::Request& request) {
  const QByteArray authorization = request.header("Authorization");
  const QString token = QString::fromUtf8(authorization.mid(7).trimmed());
  {
    std::lock_guard lock(state().mutex);
    if (!authorization.startsWith("Bearer ") || !state().googleTokens.contains(token))
      return oauthError(401, "invalid_token");
  }
  return DevServer::Reply::json(200, {{"sub", googleUser::sub},
                                      {"email", googleUser::email},
                                      {"email_verified", true},
                                      {"name", googleUser::name},
                                      {"given_name", googleUser::givenName},
                                      {"family_name", googleUser::familyName},
                                      {"picture", googleUser::picture}});
}

DevServer::Reply facebookDialog(const DevServer::Request& request) {
  const QString redirectUri = queryValue(request, QStringLiteral("redirect_uri"));
  if (redirectUri.isEmpty() || queryValue(request, QStringLiteral("client_id")).isEmpty())
    return oauthError(400, "invalid_request");
  const QString token = newSecret();
  {
    std::lock_guard lock(state().mutex);
    state().facebookTokens.insert(token, true);
  }
  return redirect(redirectUri + QStringLiteral("#access_token=") + token +
                  QStringLiteral("&data_access_expiration_time=1900000000&expires_in=5183944") +
                  QStringLiteral("&state=") + queryValue(request, QStringLiteral("state")));
}

DevServer::Reply facebookMe(const DevServer::Request& request) {
  const QString token = queryValue(request, QStringLiteral("access_token"));
  {
    std::lock_guard lock(state().mutex);
    if (!state().facebookTokens.contains(token))
      return DevServer::Reply::json(400, {{"error",
                                           {{"message", "Invalid OAuth access token."},
                                            {"type", "OAuthException"},
                                            {"code", 190}}}});
  }
  return DevServer::Reply::json(200, {{"id", facebookUser::id}, {"email", facebookUser::email}});
}

}  // namespace

std::optional<DevServer::Reply> serveSignInProvider(const DevServer::Request& request) {
  const QByteArray& path = request.path;
  if (path == "/google/o/oauth2/v2/auth") return googleAuthorize(request);
  if (path == "/google/token") return googleToken(request);
  if (path == "/google/oauth2/v3/userinfo") return googleUserInfo(request);
  if (path == "/facebook/dialog/v7.0/dialog/oauth") return facebookDialog(request);
  if (path == "/facebook/graph/me") return facebookMe(request);
  return std::nullopt;
}

}  // namespace devserver
