/*
 * Checks how platform::PropertyList turns XML and text property lists into values, and which
 * inputs it refuses by returning an empty result. Small builders produce lists of an exact nesting
 * depth, used to probe both sides of maxDepth in each form. The strings table tests then cover the
 * stricter readStringsTable(), first for acceptance alone, then for the unescaped values.
 */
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
  // The stored type is checked on its own because toLongLong() would also convert a number kept as
  // text or as another numeric type.
  EXPECT_EQ(map["Count"].typeId(), QMetaType::LongLong);
  EXPECT_EQ(map["Count"].toLongLong(), 42);
  EXPECT_DOUBLE_EQ(map["Ratio"].toDouble(), 1.5);
  EXPECT_EQ(map["On"], true);
  EXPECT_EQ(map["Off"], false);
  EXPECT_EQ(map["List"].toList().size(), 2);
  EXPECT_EQ(map["Nested"].toMap()["k"], "v");
}

// Property lists that nest `levels` dictionaries and arrays, in each form the reader takes.
QByteArray nestedXmlArrays(int levels) {
  // The plist element is not counted as a level: 2 gives two nested arrays, the inner one empty.
  return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(levels) +
         QByteArray("</array>").repeated(levels) + "</plist>";
}

QByteArray nestedXmlDicts(int levels) {
  // The top dictionary is level 1 and has no key before it, hence levels - 1 keyed ones inside but
  // levels closing tags. Needs levels of at least 1.
  return "<plist><dict>" + QByteArray("<key>k</key><dict>").repeated(levels - 1) +
         QByteArray("</dict>").repeated(levels) + "</plist>";
}

// For 3 levels the result is "{ a = ( { } ); }".
QByteArray nestedText(int levels) {
  // Dictionaries at odd levels, from the top one, arrays at even ones; the innermost is empty.
  const auto isDict = [](int level) { return level % 2 == 1; };
  QByteArray text;
  for (int level = 1; level < levels; ++level) text += isDict(level) ? "{ a = " : "( ";
  text += isDict(levels) ? "{ }" : "( )";
  // Closes from the inside out; a dictionary also needs the semicolon that ends its entry.
  for (int level = levels - 1; level >= 1; --level) text += isDict(level) ? "; }" : " )";
  return text;
}

TEST(PropertyListNesting, isReadToTheLimitAndRefusedPastItInEveryForm) {
  using platform::PropertyList::maxDepth;
  for (const auto& nested : {nestedXmlArrays, nestedXmlDicts, nestedText}) {
    EXPECT_TRUE(platform::PropertyList::read(nested(maxDepth)));
    // One level more is the smallest depth that must be refused, so an off-by-one in the limit
    // fails either this line or the one before.
    EXPECT_FALSE(platform::PropertyList::read(nested(maxDepth + 1)));
  }
  // Read whole, the innermost level holds an empty container.
  QVariant value = *platform::PropertyList::read(nestedXmlArrays(maxDepth));
  // Takes maxDepth - 1 steps inwards. On an empty list value(0) gives an invalid QVariant, so a
  // result with levels missing fails the type check below.
  for (int level = 1; level < maxDepth; ++level) value = value.toList().value(0);
  EXPECT_EQ(value.typeId(), QMetaType::QVariantList);
  EXPECT_TRUE(value.toList().isEmpty());
}

TEST(PropertyListNesting, ACraftedInfoPlistNestedTensOfThousandsDeepIsRefusedWithoutRecursing) {
  // 65,000 arrays in the XML form (975 KB), 180,000 levels of braces in the text form (900 KB):
  // both would overflow the stack if every level were read.
  const QByteArray xml = nestedXmlArrays(65000);
  const QByteArray text =
      QByteArray("{ a = ").repeated(180000) + QByteArray("; }").repeated(180000);
  // 65,000 pairs of tags at 7 + 8 bytes make 975,000; the plist wrapper brings the size just above
  // that.
  ASSERT_GT(xml.size(), 975000);
  ASSERT_GT(text.size(), 900000);
  EXPECT_FALSE(platform::PropertyList::read(xml));
  EXPECT_FALSE(platform::PropertyList::read(text));
  // The strings table reader is a second entry point for the same text, so it has to refuse the
  // depth as well.
  EXPECT_FALSE(platform::PropertyList::readStringsTable(text));
}

struct TableCase {
  const char* name;
  const char* text;
  bool readable;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class StringsTable : public ::testing::TestWithParam<TableCase> {};

// Looks just at whether a table comes back; StringsTableValues checks contents.
TEST_P(StringsTable, isReadOnlyWhenWellFormedAndAllTexts) {
  const TableCase& c = GetParam();
  EXPECT_EQ(platform::PropertyList::readStringsTable(c.text).has_value(), c.readable);
}

// An empty text is a valid table without entries, and the outer braces are optional. The
// nonTextValue, xmlWithNumber and xmlArrayTopLevel rows are well-formed property lists, refused
// because they are not a dictionary of texts.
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
  // The raw literal passes the backslashes on as written, so the reader does the unescaping and
  // not the C++ compiler. \U takes four hexadecimal digits here: 00e9 becomes é.
  const auto table = platform::PropertyList::readStringsTable(
      R"("k1" = "say \"hi\"\n"; "k2" = "caf\U00e9"; "k3" = "back\\slash";)");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->value("k1"), "say \"hi\"\n");
  EXPECT_EQ(table->value("k2"), QString::fromUtf8("café"));
  EXPECT_EQ(table->value("k3"), "back\\slash");
}

}  // namespace
