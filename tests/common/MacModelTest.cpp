/*
 * Feeds macModel() made-up registry properties and checks how the raw bytes become a model name:
 * control characters trimmed from the ends, and an empty text for anything unusable. A last test
 * reads without made-up properties.
 */
#include "common/MacModel.h"
#include "platform/IORegistry.h"

#include <gtest/gtest.h>

namespace {

struct ModelCase {
  const char* name;
  // Holding a QVariant lets a case supply a value of the wrong type: notData passes a QString
  // where bytes are expected, and gets an empty result.
  std::optional<QVariant> property;  // nothing: the machine has no "model"
  const char* expected;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << c.name; }

class MacModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MacModel, readsThePlatformModelIdentifier) {
  const ModelCase& c = GetParam();
  QMap<QString, QVariant> properties;
  if (c.property) properties.insert("model", *c.property);
  platform::IORegistry::setPropertiesForTesting(properties);
  EXPECT_EQ(macModel(), QString::fromUtf8(c.expected));
  // The properties are held statically, so they are withdrawn here to keep them from reaching the
  // next test. An empty map would not do, as it stands for a machine without a model.
  platform::IORegistry::setPropertiesForTesting(std::nullopt);
}

// Explicit lengths keep the closing NUL in the data: MacBookPro18,3 has 14 characters, so 15 bytes
// are passed.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacModel,
    ::testing::Values(
        ModelCase{"trailingNul", QByteArray("MacBookPro18,3\0", 15), "MacBookPro18,3"},
        ModelCase{"controlsAtBothEnds", QByteArray("\t\nMac14,2\r\0", 11), "Mac14,2"},
        ModelCase{"innerSpacesKept", QByteArray("Virtual Machine 1"), "Virtual Machine 1"},
        ModelCase{"noProperty", std::nullopt, ""},
        ModelCase{"notData", QVariant(QStringLiteral("Mac14,2")), ""},
        ModelCase{"invalidUtf8", QByteArray("Mac\xff\xfe"), ""},
        ModelCase{"onlyNul", QByteArray("\0", 1), ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The result differs between machines and may be empty, so just its form is checked.
TEST(MacModelOnThisMachine, neverFails) {
  platform::IORegistry::setPropertiesForTesting(std::nullopt);
  const QString model = macModel();
  EXPECT_FALSE(model.endsWith(QChar(0)));
  EXPECT_EQ(model, model.trimmed());
}

}  // namespace
