/*
 * Checks the formatter in two settings: called directly with finished texts, and as the validator
 * of a QLineEdit that receives key presses. The direct cases fix the rule, which accepts an empty
 * text or an integer of at most six characters, sign included. The typing cases show what follows
 * from applying that rule after every key, since each text on the way must be acceptable as well.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <ostream>
#include <string>

#include "controls/OnlyIntegerValueFormatter.h"

namespace {

// The text is UTF-16 so that digits from other scripts and combining marks can be written as
// escapes.
struct PartialCase {
  const char16_t* text;
  bool accepted;
};

void PrintTo(const PartialCase& c, std::ostream* os) {
  *os << '"' << QString::fromUtf16(c.text).toStdString() << '"';
}

// Test names: the cases' index in their table.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  // A test name may hold letters, digits and underscores, so texts such as "+-1" cannot serve as
  // names. The index gives Case0, Case1 and so on, and inserting a row renames those after it.
  return "Case" + std::to_string(info.index);
}

class FormatterTable : public ::testing::TestWithParam<PartialCase> {};

TEST_P(FormatterTable, AcceptsExactlyEmptyOrShortIntegers) {
  const OnlyIntegerValueFormatter formatter;
  const QString text = QString::fromUtf16(GetParam().text);
  // A marker value reveals any write to the output strings, even one that merely clears them.
  QString proposed = QStringLiteral("untouched");
  QString error = QStringLiteral("untouched");

  EXPECT_EQ(formatter.isPartialStringValid(text, &proposed, &error), GetParam().accepted);
  // A refused edit is never corrected, an accepted one never rewritten.
  EXPECT_EQ(proposed, QStringLiteral("untouched"));
  EXPECT_EQ(error, QStringLiteral("untouched"));

  // validate() takes text and cursor by reference and could change them, so it gets a copy to
  // compare with the original.
  QString input = text;
  int pos = int(input.size());
  // The answer is never Intermediate in this table. QLineEdit lets an Intermediate text stand but
  // takes back an edit that ends in Invalid, which is how refused keys vanish.
  EXPECT_EQ(formatter.validate(input, pos),
            GetParam().accepted ? QValidator::Acceptable : QValidator::Invalid);
  EXPECT_EQ(input, text);
}

// The sign uses up one of the six characters: -12345 passes and -123456 does not, although both
// have no more than six digits. Leading zeros are allowed, as 000000 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatterTable,
    ::testing::Values(
        // Empty, digits up to six, one leading sign.
        PartialCase{u"", true}, PartialCase{u"0", true}, PartialCase{u"123456", true},
        PartialCase{u"000000", true}, PartialCase{u"999999", true}, PartialCase{u"-12345", true},
        PartialCase{u"+12345", true}, PartialCase{u"-0", true},
        // A seventh character is always refused.
        PartialCase{u"1234567", false}, PartialCase{u"-123456", false},
        PartialCase{u"+123456", false},
        // Signs: alone, doubled, mixed or not leading.
        PartialCase{u"-", false}, PartialCase{u"+", false}, PartialCase{u"--12", false},
        PartialCase{u"+-1", false}, PartialCase{u"1-2", false}, PartialCase{u"12+", false},
        // Anything but ASCII digits: letters, blanks, separators, other digit forms.
        PartialCase{u"a", false}, PartialCase{u"12a", false}, PartialCase{u"a12", false},
        PartialCase{u" 123", false}, PartialCase{u"123 ", false}, PartialCase{u"1 2", false},
        PartialCase{u"1.5", false}, PartialCase{u"1,000", false}, PartialCase{u"1e3", false},
        PartialCase{u"0x1F", false}, PartialCase{u"\u0663\u0664", false},
        PartialCase{u"\uFF11\uFF12", false}, PartialCase{u"12\u0301", false},
        PartialCase{u"\u00B2", false}, PartialCase{u"\t1", false}),
    caseName<PartialCase>);

// What the user sees in a field that holds the formatter: refused keys leave the text as it was.
struct TypingCase {
  const char* start;
  const char* typed;
  const char* result;
};

void PrintTo(const TypingCase& c, std::ostream* os) {
  *os << '"' << c.start << "\" + \"" << c.typed << '"';
}

class FormatterTyping : public ::testing::TestWithParam<TypingCase> {};

// The field does not take ownership of its validator, so the formatter is a local that must live
// as long as keys are sent.
TEST_P(FormatterTyping, RefusedKeysLeaveTheText) {
  QLineEdit field;
  OnlyIntegerValueFormatter formatter;
  field.setValidator(&formatter);
  field.setText(QString::fromLatin1(GetParam().start));
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));

  QTest::keyClicks(&field, QString::fromLatin1(GetParam().typed));
  EXPECT_EQ(field.text(), QString::fromLatin1(GetParam().result));
}

// Each key is judged alone, so refused ones drop out and later ones still count: 12a3.4 5 ends as
// 12345. Typing -5 gives 5, because the lone sign is refused before the digit arrives.
INSTANTIATE_TEST_SUITE_P(Cases, FormatterTyping,
                         ::testing::Values(TypingCase{"", "1234567", "123456"},
                                           TypingCase{"", "12a3.4 5", "12345"},
                                           TypingCase{"12", "x", "12"}, TypingCase{"", "-5", "5"},
                                           TypingCase{"123456", "7", "123456"}),
                         caseName<TypingCase>);

// A sign can be entered once digits are there: with the cursor moved to the start, 2468 becomes
// -2468, which has five characters. Deleting the whole text must work too, which is why the empty
// text is acceptable.
TEST(FormatterTyping, ClearingAndEditingInsideTheText) {
  QLineEdit field;
  OnlyIntegerValueFormatter formatter;
  field.setValidator(&formatter);
  field.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&field));

  QTest::keyClicks(&field, QStringLiteral("2468"));
  QTest::keyClick(&field, Qt::Key_Home);
  QTest::keyClicks(&field, QStringLiteral("-"));
  EXPECT_EQ(field.text(), QStringLiteral("-2468"));
  // The cursor now stands behind the minus, so this key would make -+2468. The length of six would
  // be allowed; the second sign is what gets it refused.
  QTest::keyClicks(&field, QStringLiteral("+"));  // a second sign
  EXPECT_EQ(field.text(), QStringLiteral("-2468"));

  field.selectAll();
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.text(), QString());
}

}  // namespace
