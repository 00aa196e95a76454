/*
 * Tests the local server itself, without the app's screens, so that sign-in tests built on it rest
 * on a checked code flow. authorize() obtains a code for a verifier, exchange() trades the code
 * and a verifier for a token, and the token opens the user info. Both go through send(), which
 * waits for each reply and hands back its status, body and redirect target.
 */
#include "DevServer.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace {

// The local server's stand-in for Google's code flow: the PKCE verifier must match the
// challenge, and a code serves once.
class GoogleCodeFlow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // The status stays 0 when no HTTP response came, as the missing attribute converts to 0.
  struct Answer {
    int status = 0;
    QByteArray body;
    QUrl location;
  };
  // Posts when a form is given and gets otherwise. Redirects are not followed, because the code is
  // read from the Location header and the address it names has no listener in this test.
  Answer send(QNetworkRequest request, const QByteArray* form = nullptr) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply;
    if (form) {
      request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
      reply = network.post(request, *form);
    } else {
      reply = network.get(request);
    }
    // The local loop turns the asynchronous request into a blocking call. It also lets a server
    // living in this thread do its work meanwhile.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // Deletion waits for a later turn of the event loop, so the reply can still be read below.
    reply->deleteLater();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->header(QNetworkRequest::LocationHeader).toUrl()};
  }
  // A path that starts with a slash replaces the base address's own path.
  QUrl at(const QString& path) { return server.baseUrl().resolved(QUrl(path)); }

  QString authorize(const QByteArray& verifier) {
    // The challenge is the SHA-256 of the verifier in URL-safe Base64 without padding: 32 bytes
    // become 43 characters.
    const QByteArray challenge =
        QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    QUrl url = at("/google/o/oauth2/v2/auth");
    QUrlQuery query;
    query.addQueryItem("client_id", "client");
    query.addQueryItem("response_type", "code");
    query.addQueryItem("redirect_uri", "http://127.0.0.1:1/cb");
    query.addQueryItem("state", "xyz");
    query.addQueryItem("code_challenge", challenge);
    query.addQueryItem("code_challenge_method", "S256");
    url.setQuery(query);
    const Answer answer = send(QNetworkRequest(url));
    EXPECT_EQ(answer.status, 302);
    // State and code come back in the query of the redirect address. The state must return
    // unchanged.
    const QUrlQuery back(answer.location);
    EXPECT_EQ(back.queryItemValue("state"), "xyz");
    return back.queryItemValue("code");
  }
  Answer exchange(const QString& code, const QByteArray& verifier) {
    // The redirect address is the one given to authorize(), percent-encoded here because the form
    // is written by hand.
    const QByteArray form = "grant_type=authorization_code&client_id=client&code=" + code.toUtf8() +
                            "&code_verifier=" + verifier +
                            "&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2Fcb";
    return send(QNetworkRequest(at("/google/token")), &form);
  }

  DevServer server;
  QNetworkAccessManager network;
};

TEST_F(GoogleCodeFlow, aWrongVerifierIsRefusedAndACodeServesOnce) {
  const QByteArray verifier(64, 'v');
  const QString code = authorize(verifier);
  ASSERT_FALSE(code.isEmpty());
  // The order matters: the wrong verifier goes first and uses up the code, so even the right one
  // fails afterwards.
  EXPECT_EQ(exchange(code, QByteArray(64, 'w')).status, 400);
  EXPECT_EQ(exchange(code, verifier).status, 400) << "the code was spent by the refused try";

  const QString second = authorize(verifier);
  const Answer granted = exchange(second, verifier);
  ASSERT_EQ(granted.status, 200);
  const QString token =
      QJsonDocument::fromJson(granted.body).object().value("access_token").toString();
  ASSERT_FALSE(token.isEmpty());
  // A successful exchange spends the code too.
  EXPECT_EQ(exchange(second, verifier).status, 400);

  QNetworkRequest info(at("/google/oauth2/v3/userinfo"));
  // The same request is sent without the token and then with it, so the header alone makes the
  // difference.
  EXPECT_EQ(send(info).status, 401);
  info.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  const Answer profile = send(info);
  EXPECT_EQ(profile.status, 200);
  EXPECT_EQ(QJsonDocument::fromJson(profile.body).object().value("email").toString(),
            "google.user@example.com");
}

TEST_F(GoogleCodeFlow, anAuthorisationWithoutAChallengeIsRefused) {
  QUrl url = at("/google/o/oauth2/v2/auth");
  url.setQuery("client_id=client&response_type=code&redirect_uri=http://127.0.0.1:1/cb&state=s");
  EXPECT_EQ(send(QNetworkRequest(url)).status, 400);
}

}  // namespace
