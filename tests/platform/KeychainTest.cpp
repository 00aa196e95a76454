#include "platform/Keychain.h"

#include <QUuid>
#include <gtest/gtest.h>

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

}  // namespace
