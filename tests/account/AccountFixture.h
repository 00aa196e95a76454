#pragma once

#include "service/ServiceHarness.h"
#include "account/SocialSignInScreen.h"
#include "app/CommmonFunction.h"
#include "common/PreferenceKeys.h"
#include "platform/Alert.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <nlohmann/json.hpp>

namespace account_testing {

using nlohmann::json;

inline platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// The screen shown by the sheet a holder keeps.
template <class T>
std::shared_ptr<T> screenOf(const platform::WindowControllerPtr& holder) {
  // Null both when no sheet is kept and when its screen is of another type, so callers can test
  // the result.
  if (!holder) return nullptr;
  return std::dynamic_pointer_cast<T>(holder->window()->contentViewController());
}

template <class T>
T* control(const std::shared_ptr<platform::ViewController>& screen, const char* name) {
  // Searches the whole view tree by object name and gives null when nothing matches; click()
  // reports that null as a failure.
  return screen->view()->findChild<T*>(QString::fromLatin1(name));
}

inline void click(QAbstractButton* button) {
  // A fatal failure here leaves only click(); the calling test carries on.
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

inline json userRecord(qint64 id = 42, const char* email = "ada@example.org") {
  return {{"id", id},
          {"name", "Ada"},
          {"email", email},
          {"email_verified_at", "2024-01-01"},
          {"device_name", "MacBookPro18,1"},
          {"social_media", 0},
          {"profile_id", "0"},
          {"role_id", 2},
          {"status", 1},
          {"created_at", "2024-01-01"},
          {"updated_at", "2024-01-01"},
          {"token", "scripted-session-token"}};
}

inline DevServer::Reply envelope(bool status, std::optional<json> data, const char* msg = "msg") {
  // The HTTP status is 200 even for a refusal, which shows only in the body's "status". Without
  // data the key is left out, not sent as null.
  json body = {{"status", status}, {"code", 200}, {"msg", msg}, {"version", "3"}};
  if (data) body["data"] = *data;
  return DevServer::Reply::json(200, body);
}

// A reply that is JSON but not the envelope: it does not decode.
inline DevServer::Reply undecodable() { return DevServer::Reply::json(200, {{"status", true}}); }

enum class Provider { google, facebook };

// What Google or Facebook answered, handed to the screen that asked: a user with an identifier,
// the address and an access token. The screen then sends the service's log-in request.
inline void providerAnswers(SocialSignInScreen& screen, Provider provider,
                            const QString& email = QStringLiteral("ada@example.org")) {
  if (provider == Provider::facebook) {
    screen.loginWithFacebookProfile(FacebookData{"10200000000000042", email, "fb-token"});
    return;
  }
  platform::GoogleSignIn::User user;
  user.userID = QStringLiteral("google-user-42");
  user.accessToken = QStringLiteral("google-token");
  user.profile = platform::GoogleSignIn::Profile{.email = email,
                                                 .name = QStringLiteral("G User"),
                                                 .givenName = std::nullopt,
                                                 .familyName = std::nullopt,
                                                 .picture = std::nullopt};
  screen.googleLoginCompleted(user, QString());
}

inline QStringList alertTexts() {
  QStringList texts;
  // One "message / informative text" entry for each alert since the history was last cleared.
  for (const platform::Alert& alert : platform::Alert::history())
    texts << alert.messageText + QStringLiteral(" / ") + alert.informativeText;
  return texts;
}

// The application launched against the local server with nobody signed in: the start routing
// opens the sign-in sheet.
class AccountScreens : public ::testing::Test {
 protected:
  explicit AccountScreens(QVariantMap preferences = {},
                          std::optional<QString> systemLanguage = QStringLiteral("en"))
      : harness(std::move(preferences), reachableFlags, std::move(systemLanguage)) {}

  void SetUp() override {
    ASSERT_TRUE(harness.started);
    // Must come before the launch, or a token left by an earlier test would still be in the
    // keychain.
    platform::Keychain::remove(KeychainItem::loginToken);
    harness.app.launch();
    window = harness.app.mainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([] { return logInSheet != nullptr; }, 8000));
    ASSERT_TRUE(waitUntil([this] { return window->attachedSheet() == logInSheet->window(); }));
    // The launch screen's two status syncs (on loading and when routing) are answered first.
    ASSERT_TRUE(waitUntil([this] { return requestsTo("sync-url") >= 2; }));
    // Leaves a moment for the launch replies to be handled before the records are cleared.
    QTest::qWait(50);
    harness.server->clearRequests();
    platform::Alert::clearHistory();
  }

  size_t requestsTo(const char* endpoint) const {
    return harness.server->requestsTo(endpoint).size();
  }

  ServiceHarness harness;
  platform::Window* window = nullptr;
};

}  // namespace account_testing
