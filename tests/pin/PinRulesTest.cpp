/*
 * Checks logic that needs no sheet on screen: how the attempt counter moves after a refusal, what
 * a generated PIN looks like, and how a path is quoted for a shell command. The counter cases are
 * table-driven; the other two tests loop over many draws and over awkward file names.
 */
#include "pin/PinSheets.h"
#include "pin/RandomPin.h"
#include "protection/ProtectionFixture.h"
#include "protection/Shell.h"

#include "protection/Uninstall.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>

namespace {

// One refusal: the counter before it, the service's message and the counter expected after it. The
// name becomes part of the test's name, so it must be unique and hold no spaces.
struct CounterCase {
  const char* name;
  qint64 before;
  const char* message;
  qint64 after;
};

void PrintTo(const CounterCase& c, std::ostream* os) { *os << c.name; }

class AttemptCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(AttemptCounter, followsTheServicesAnswer) {
  const CounterCase& c = GetParam();
  EXPECT_EQ(pin_sheets::attemptAfterRefusal(c.before, QString::fromUtf8(c.message)), c.after);
}

// The message is compared exactly: without its dot or with a small first letter, a count of 2
// stays 2. The lock message brings 3 and 7 back to 1 but leaves 2 alone.
INSTANTIATE_TEST_SUITE_P(
    Refusals, AttemptCounter,
    ::testing::Values(CounterCase{"wrongPinCountsUp", 2, "Please enter a valid otp.", 3},
                      CounterCase{"wrongPinFromOne", 1, "Please enter a valid otp.", 2},
                      CounterCase{"lockedAfterThreeStartsAgain", 3, "Your pin has been bloked.", 1},
                      CounterCase{"lockedAfterMoreStartsAgain", 7, "Your pin has been bloked.", 1},
                      CounterCase{"lockedAtTwoKeepsCount", 2, "Your pin has been bloked.", 2},
                      CounterCase{"otherMessageKeepsCount", 2, "Pin is not set.", 2},
                      CounterCase{"emptyMessageKeepsCount", 4, "", 4},
                      CounterCase{"withoutTheDot", 2, "Please enter a valid otp", 2},
                      CounterCase{"otherLetterCase", 2, "please enter a valid otp.", 2}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(RandomPin, isSixDigitsNeverStartingWithZero) {
  QSet<QChar> firstDigits;
  QSet<QChar> otherDigits;
  QSet<QString> pins;
  for (int i = 0; i < 2000; ++i) {
    const QString pin = generateRandomPin();
    ASSERT_EQ(pin.size(), 6) << pin.toStdString();
    ASSERT_TRUE(pin.at(0) >= u'1' && pin.at(0) <= u'9') << pin.toStdString();
    for (QChar digit : pin) ASSERT_TRUE(digit.isDigit()) << pin.toStdString();
    firstDigits.insert(pin.at(0));
    for (int d = 1; d < 6; ++d) otherDigits.insert(pin.at(d));
    pins.insert(pin);
  }
  // Every digit turns up where it may, and draws are independent of each other.
  EXPECT_EQ(firstDigits.size(), 9);
  EXPECT_EQ(otherDigits.size(), 10);
  // Some repeats are expected: 2000 draws from 900000 possible PINs give about two equal pairs, so
  // the limit of 1900 leaves ample room.
  EXPECT_GT(pins.size(), 1900);
}

// A quoted path stays one word of the command line, whatever it holds.
TEST(ShellQuoted, keepsAPathOneWord) {
  protection_testing::ExportedMac env;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const QString& name : {QStringLiteral("plain"), QStringLiteral("with space"),
                              QStringLiteral("it's"), QStringLiteral("$(touch x);`y` \"z\"")}) {
    const QString path = dir.filePath(name);
    // printf repeats its format for each extra argument, so an unquoted "with space" would come
    // back as "withspace" and fail the comparison.
    EXPECT_EQ(shell(QStringLiteral("printf %s ") + uninstall::shellQuoted(path)), path);
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

}  // namespace
