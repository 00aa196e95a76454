#include "platform/PropertyList.h"

#include <gtest/gtest.h>

namespace {

TEST(PropertyList, readsXmlWithEveryValueType) {
  const auto value = platform::PropertyList::read(R"(<?xml version="1.0"?>
<plist version="1.0"><dict>
  <key>Name</key><string>TREVLIN</string>
  <key>Count</key><integer>42</integer>
  <key>Ratio</key><real>1.5</real>
  <key>On</key><true/>
  <key>Off</key><false/>
  <key>List</key><array><string>a</string><integer>1</integer></array>
  <key>Nested</key><dict><key>k</key><string>v</string></dict>
</dict></plist>)");
  ASSERT_TRUE(value);
  const QVariantMap map = value->toMap();
  EXPECT_EQ(map["Name"], "TREVLIN");
  EXPECT_EQ(map["Count"].typeId(), QMetaType::LongLong);
  EXPECT_EQ(map["Count"].toLongLong(), 42);
  EXPECT_DOUBLE_EQ(map["Ratio"].toDouble(), 1.5);
  EXPECT_EQ(map["On"], true);
  EXPECT_EQ(map["Off"], false);
  EXPECT_EQ(map["List"].toList().size(), 2);
  EXPECT_EQ(map["Nested"].toMap()["k"], "v");
}

struct TableCase {
  const char* name;
  const char* text;
  bool readable;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class StringsTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(StringsTable, isReadOnlyWhenWellFormedAndAllTexts) {
  const TableCase& c = GetParam();
  EXPECT_EQ(platform::PropertyList::readStringsTable(c.text).has_value(), c.readable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringsTable,
    ::testing::Values(TableCase{"plain", "\"a\" = \"b\";\n\"c\" = \"d\";", true},
                      TableCase{"commentsAndBom", "\xEF\xBB\xBF/* x */ // y\n\"a\" = \"b\";", true},
                      TableCase{"braced", "{ \"a\" = \"b\"; }", true},
                      TableCase{"empty", "", true},
                      TableCase{"missingSemicolon", "\"a\" = \"b\"", false},
                      TableCase{"unterminatedString", "\"a\" = \"b;", false},
                      TableCase{"unterminatedComment", "/* \"a\" = \"b\";", false},
                      TableCase{"nonTextValue", "\"a\" = ( \"b\" );", false},
                      TableCase{"xmlWithNumber", "<plist><dict><key>a</key><integer>1</integer></dict></plist>", false},
                      TableCase{"xmlArrayTopLevel", "<plist><array/></plist>", false},
                      TableCase{"garbage", "\x01\x02\x03", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StringsTableValues, unescapeQuotesNewlinesAndUnicode) {
  const auto table = platform::PropertyList::readStringsTable(
      R"("k1" = "say \"hi\"\n"; "k2" = "caf\U00e9"; "k3" = "back\\slash";)");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->value("k1"), "say \"hi\"\n");
  EXPECT_EQ(table->value("k2"), QString::fromUtf8("café"));
  EXPECT_EQ(table->value("k3"), "back\\slash");
}

}  // namespace
