#include "common/Diagnostics.h"

#include <gtest/gtest.h>

namespace {

// Standard output is captured just around the call, so the result holds the printed line with its
// newline. Captures cannot be nested, so a caller must not have one open.
std::string printed(const QByteArray& body, const QString& name) {
  ::testing::internal::CaptureStdout();
  printJSON(body, name);
  return ::testing::internal::GetCapturedStdout();
}

TEST(PrintJSON, masksEverySecretFieldAtAnyDepth) {
  const QByteArray body = R"({"status":true,"code":200,"msg":"ok","version":"3",
    "data":{"id":7,"token":"tok-SECRET-1","pin_protection":{"pin":"123456","hours":12},
    "list":[{"otp":"998877"},{"password":"hunter2","old_pin":"654321"}]}})";
  const std::string line = printed(body, "login");
  // rfind with position 0 can match at the very start only, which makes it a prefix test.
  EXPECT_EQ(line.rfind(" login JSON: ", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  // The values sit at different depths: in data, in an object inside it, and in objects inside a
  // list. Masking the top level alone would leave them in the line.
  for (const char* secret : {"tok-SECRET-1", "123456", "998877", "hunter2", "654321"})
    EXPECT_EQ(line.find(secret), std::string::npos) << secret;
  for (const char* kept : {"\"status\":true", "\"id\":7", "\"hours\":12", "\"msg\":\"ok\"",
                           "\"token\":\"<hidden>\"", "\"pin\":\"<hidden>\""})
    EXPECT_NE(line.find(kept), std::string::npos) << kept;
}

TEST(PrintJSON, reportsBodiesThatAreNotAnObject) {
  EXPECT_EQ(printed("", "sync-url").rfind("JSON Serialization Error - ", 0), 0u);
  EXPECT_EQ(printed("{\"a\":", "x").rfind("JSON Serialization Error - ", 0), 0u);
  EXPECT_EQ(printed("[1,2]", "x"), "Given JSON is not a valid dictionary object.\n");
  EXPECT_EQ(printed("true", "x"), "Given JSON is not a valid dictionary object.\n");
}

// Whatever the body, one line of bounded length, with no recursion on its nesting and no
// quotation of what a broken body held.
TEST(PrintJSON, keepsItsLineBoundedForHostileBodies) {
  // 30000 levels would risk a stack overflow in a recursive parser or masker.
  const QByteArray deep = QByteArray(30000, '[') + QByteArray(30000, ']');
  const QByteArray big = R"({"token":"tok-SECRET-2","pad":")" + QByteArray(3000000, 'a') + "\"}";
  struct Case {
    const char* name;
    QByteArray body;
    const char* starts;
    std::string contains;
  };
  // The NUL case passes its length, 7 bytes of JSON, the NUL and 7 more, making 15. Without it
  // QByteArray would stop at the NUL and hold a valid object.
  const Case cases[] = {
      {"deepNesting", deep, "JSON Serialization Error - ", "nests deeper than 256 levels"},
      {"nulAfterTheValue", QByteArray("{\"a\":1}\0garbage", 15), "JSON Serialization Error - ",
       "NUL byte"},
      {"brokenSecret", R"({"token":"tok-SECRET-3)", "JSON Serialization Error - ", "parse error"},
      {"largeBody", big, " login JSON: {\"token\":\"<hidden>\"", 
       "(cut; the reply has " + std::to_string(big.size()) + " bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = printed(c.body, "login");
    EXPECT_EQ(line.rfind(c.starts, 0), 0u) << line.substr(0, 200);
    EXPECT_NE(line.find(c.contains), std::string::npos) << line.substr(0, 200);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // The limit counts the whole line, prefix and closing note included, though the largest body
    // has over 3000000 bytes.
    EXPECT_LT(line.size(), 2200u);
    // The shared start of both tokens is searched for, so a value cut off halfway would be found
    // too.
    EXPECT_EQ(line.find("tok-SECRET"), std::string::npos);
  }
}

// The line is rendered while the body is read: a secret's value goes whole, whatever it holds;
// a long rendering is cut where the whole one would be, even inside a character of several
// bytes; a fault after the cut is still found.
TEST(PrintJSON, rendersWhileReadingAsTheWholeBodyWouldRender) {
  const QString accents(3000, QChar(0xE9));
  QByteArray wide = "{";
  for (int i = 0; i < 5000; ++i) wide += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":1";
  struct Case {
    const char* name;
    QByteArray body;
    std::string line;
  };
  const Case cases[] = {
      {"secretHoldingContainers",
       R"({"a":[1,{"token":{"x":[1,{"pin":2}],"y":"SECRET"}},true],"otp":[null],"b":{"c":1.5}})",
       R"( x JSON: {"a":[1,{"token":"<hidden>"},true],"otp":"<hidden>","b":{"c":1.5}})"},
      {"emptyContainers", R"({"a":{},"b":[],"c":[{}]})", R"( x JSON: {"a":{},"b":[],"c":[{}]})"},
      {"cutInsideLongAccentedText", R"({"msg":")" + accents.toUtf8() + R"("})",
       " x JSON: {\"msg\":\"" + QString(1992, QChar(0xE9)).toStdString() +
           "... (cut; the reply has " + std::to_string(8 + 2 * 3000 + 2) + " bytes)"},
      {"wideObjectCutAfterItsFirstKeys", wide + "}",
       " x JSON: " + wide.left(2000).toStdString() + "... (cut; the reply has " +
           std::to_string(wide.size() + 1) + " bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed(c.body, "x"), c.line + "\n");
  }
  EXPECT_EQ(printed(wide + ",", "x").rfind("JSON Serialization Error - ", 0), 0u);
}

// Keys and values are written back as JSON strings: plain ASCII as it stands, and quotes,
// backslashes and control characters escaped, DEL and other characters kept as UTF-8.
TEST(PrintJSON, writesEveryKeyAndValueBackAsAJSONString) {
  struct Case {
    const char* name;
    QByteArray body;
    std::string json;
  };
  const Case cases[] = {
      {"plain", R"({"key_1":"Plain text, 0-9 ~"})", R"({"key_1":"Plain text, 0-9 ~"})"},
      {"quoteAndBackslash", R"({"a\"b":"c\\d\/e"})", R"({"a\"b":"c\\d/e"})"},
      {"controls", R"({"t":"one\ntwo\t\u0001\u001f"})", R"({"t":"one\ntwo\t\u0001\u001f"})"},
      {"delAndUnicode", "{\"\xc3\xa9\":\"\x7f \\u65e5\"}", "{\"\xc3\xa9\":\"\x7f \xe6\x97\xa5\"}"},
      {"empty", R"({"":""})", R"({"":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed(c.body, "x"), " x JSON: " + c.json + "\n");
  }
  EXPECT_EQ(diagnostics::describeFields({{"a\"b", "line\none"}, {"plain", "text"}}),
            R"({"a\"b":"line\none","plain":"text"})");
}

TEST(DescribeFields, masksSecretFormAndHeaderFields) {
  const QString text = diagnostics::describeFields(
      {{"email", "a@b.c"}, {"password", "pw-value"}, {"Authorization", "Bearer abc.def"}});
  EXPECT_TRUE(text.contains("a@b.c"));
  EXPECT_FALSE(text.contains("pw-value"));
  EXPECT_FALSE(text.contains("abc.def"));
}

}  // namespace
