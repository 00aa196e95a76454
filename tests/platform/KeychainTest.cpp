#include "platform/Keychain.h"
#include "support/Mapped.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>

namespace {

// Against the Secret Service of the test session (scripts/test.sh unlocks a private keyring).
TEST(Keychain, writesReadsAndRemovesItemsInTheSecretService) {
  const QString name = "test-item-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  ASSERT_TRUE(platform::Keychain::write(name, "s3cret"));
  platform::Keychain::forgetCached();
  EXPECT_EQ(platform::Keychain::read(name), "s3cret");

  ASSERT_TRUE(platform::Keychain::write(name, "replaced"));
  platform::Keychain::forgetCached();
  EXPECT_EQ(platform::Keychain::read(name), "replaced");

  ASSERT_TRUE(platform::Keychain::remove(name));
  platform::Keychain::forgetCached();
  EXPECT_EQ(platform::Keychain::read(name), std::nullopt);
  EXPECT_TRUE(platform::Keychain::remove(name));
}

// The store answers calls in the order they were made, and a read's answer reaches the main
// thread; a write made while the read was under way is what stays.
TEST(Keychain, answersInTheOrderAskedOnTheMainThread) {
  const QString name = "test-item-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  ASSERT_TRUE(platform::Keychain::write(name, "older"));
  platform::Keychain::forgetCached();
  std::optional<QString> readValue;
  QThread* answeredOn = nullptr;
  platform::Keychain::readLater(name, [&](std::optional<QString> value) {
    readValue = std::move(value);
    answeredOn = QThread::currentThread();
  });
  EXPECT_EQ(answeredOn, nullptr);
  ASSERT_TRUE(platform::Keychain::write(name, "newer"));
  QElapsedTimer clock;
  clock.start();
  while (!answeredOn && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_NE(answeredOn, nullptr);
  EXPECT_EQ(answeredOn, QCoreApplication::instance()->thread());
  EXPECT_EQ(readValue, "older");
  EXPECT_EQ(platform::Keychain::read(name), "newer");
  platform::Keychain::forgetCached();
  EXPECT_EQ(platform::Keychain::read(name), "newer");
  EXPECT_TRUE(platform::Keychain::remove(name));
}

// The store is asked from outside the process: its library is never mapped into the program.
TEST(Keychain, keepsTheSecretServiceLibraryOutOfTheProcess) {
  const QString name = "test-item-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
  ASSERT_TRUE(platform::Keychain::write(name, "s3cret"));
  platform::Keychain::forgetCached();
  EXPECT_EQ(platform::Keychain::read(name), "s3cret");
  EXPECT_TRUE(platform::Keychain::remove(name));
  ASSERT_TRUE(isMapped("libQt6Core"));
  EXPECT_FALSE(isMapped("libsecret"));
  EXPECT_FALSE(isMapped("qt6keychain"));
}

}  // namespace
