/*
 * Gives each test its own running server and a client whose calls are resolved against the
 * server's API address. SetUp builds the server from config(), so a derived fixture changes the
 * settings by overriding that method and extending the base result.
 */
#pragma once

#include "DevServer.h"
#include "HttpClient.h"

#include <gtest/gtest.h>

#include <memory>

// A server started for each test, with a known default token, and a client for it.
class ServerFixture : public ::testing::Test {
protected:
  static constexpr const char* kDefaultToken = "default-token-for-tests";

  virtual DevServer::Config config() const {
    DevServer::Config config;
    config.defaultToken = kDefaultToken;
    return config;
  }

  void SetUp() override {
    // The call to config() is made here and not in a constructor, where a derived override would
    // not yet take effect.
    server = std::make_unique<DevServer>(config());
    QString error;
    // A fatal failure in SetUp keeps the test body from running without a server.
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
  }

  QUrl api(const QString& target) const { return server->apiBaseUrl().resolved(QUrl(target)); }

  HttpResult call(const QString& target, const Form& form = {},
                  const QByteArray& token = kDefaultToken) {
    return http.post(api(target), form, token);
  }

  // Signs up through the service and answers the session token.
  QByteArray signUp(const QString& email, const QString& password = "secret-password") {
    const auto reply = call("signup", {{"email", email}, {"password", password},
                                       {"social_media", "0"}, {"device_name", "MacBookPro18,1"},
                                       {"profile_id", "0"}})
                           .json();
    EXPECT_EQ(reply.value("status", false), true) << reply.dump();
    return QByteArray::fromStdString(reply["data"].value("token", std::string()));
  }

  std::unique_ptr<DevServer> server;
  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  HttpClient http;
};
