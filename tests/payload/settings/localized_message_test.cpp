/*
 * Checks how numbered placeholders in a text are filled in, how a message describes itself, and
 * how it is resolved against a table of translated texts. LogRecorder is set up before the calls,
 * so a test can compare both the result and the log entries the calls leave behind. The last suite
 * covers the joining of an environment name to a name that may already end with it.
 */
#include "payload/settings/localized_message.h"

#include <gtest/gtest.h>

#include "tests/common/log_recorder.h"

namespace quil::payload::settings {
namespace {

using quil::test::LogRecorder;

// The comparison is a bool that adds 1 or 0, so entries of other levels leave the count unchanged.
std::size_t warnings(const quil::test::LogRecorder& log) {
  std::size_t n = 0;
  for (const auto& r : log.records()) n += r.level == kLogWarning;
  return n;
}

TEST(FormatTest, Placeholders) {
  struct Case {
    std::u16string_view pattern;
    std::vector<MessageArgument> arguments;
    std::u16string_view result;
    std::size_t warnings;
  };
  // The character after "%" is read as one digit that goes on into letters of either case: "a" and
  // "A" both mean 10 and pick the tenth argument. Inserted text is not scanned again, which is why
  // "[%0]" ends as "[[%0]]" and does not expand for ever.
  const Case cases[] = {
      {u"Could not write file %1: %2",
       {u"C:\\a.txt", u"[5] Access denied"},
       u"Could not write file C:\\a.txt: [5] Access denied",
       0},
      {u"Terms of Use%1", {u""}, u"Terms of Use", 0},
      {u"Terms of Use%1", {u"TEST"}, u"Terms of UseTEST", 0},
      {u"%% %1%2", {u"a"}, u"% a", 1},  // index 2 has no value
      {u"100%", {}, u"100", 1},         // a final "%" is dropped
      {u"%2 before %1", {u"a", u"b"}, u"b before a", 0},
      {u"[%0]", {}, u"[[%0]]", 0},  // index 0 is the pattern itself
      {u"%a|%A|%z",
       {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10"},
       u"10|10|",
       1},                          // "z" is 35: nothing there
      {u"x%-y%!z", {}, u"xyz", 0},  // "%" and another character: both dropped
      {u"Farview HD\u2122 App", {u"TEST"}, u"Farview HD\u2122 App", 1},  // argument never used
      {u"%1 and %1", {std::nullopt}, u"null and null", 0},
      {u"%9", {}, u"", 1},
  };
  for (const Case& c : cases) {
    // Each UTF-16 unit is cut down to a char, so U+2122 shows as 0x22, a quotation mark. This
    // touches only the text printed on failure.
    SCOPED_TRACE(std::string(c.pattern.begin(), c.pattern.end()));
    // A new recorder for each case keeps the entries of one pattern out of the next one's count.
    quil::test::LogRecorder log;
    EXPECT_EQ(format(c.pattern, c.arguments), c.result);
    EXPECT_EQ(warnings(log), c.warnings);
    // Together with the count above, this proves that no entry of another level was logged.
    EXPECT_EQ(log.records().size(), c.warnings);
  }
}

TEST(FormatTest, WarningsNameThePatternAndTheArguments) {
  quil::test::LogRecorder log;
  // "b" is never asked for, which yields exactly one entry; the result itself does not matter
  // here.
  format(u"only %1", {u"a", u"b"});
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_NE(log.records()[0].message.find(u"a,b"), std::u16string::npos);
  EXPECT_NE(log.records()[0].message.find(u"only %1"), std::u16string::npos);
}

TEST(MessageTest, DescribeAndResolve) {
  TextTable texts = {{u"ErrorCreatingDirectory", u"Could not create folder %1"},
                     {u"EulaDescp", u"Please review"}};
  quil::test::LogRecorder log;
  EXPECT_EQ(LocalizedMessage(u"EulaDescp").describe(), u"EulaDescp");
  EXPECT_EQ(LocalizedMessage(u"K", {u"a", u"b"}).describe(), u"K {a,b}");
  EXPECT_EQ(LocalizedMessage(u"K", {u"a", std::nullopt}).describe(), u"K {a,null}");
  EXPECT_EQ(FixedMessage(u"Previous version is uninstalled.").describe(),
            u"Previous version is uninstalled.");
  EXPECT_EQ(resolve(LocalizedMessage(u"ErrorCreatingDirectory", {u"C:\\x"}), texts),
            u"Could not create folder C:\\x");
  // A fixed text bypasses format, which would drop the final "%" and log a warning.
  EXPECT_EQ(resolve(FixedMessage(u"100%"), texts), u"100%");
  EXPECT_TRUE(log.records().empty());

  // A key absent from the table falls back to the message's own description, so the reader still
  // sees the key and the arguments. Each such lookup logs one entry, hence two after both calls.
  EXPECT_EQ(resolve(LocalizedMessage(u"Missing", {u"a", u"b"}), texts), u"Missing {a,b}");
  EXPECT_EQ(resolve(LocalizedMessage(u"Missing"), texts), u"Missing");
  ASSERT_EQ(log.records().size(), 2u);
  EXPECT_EQ(log.records()[0].level, kLogError);
  EXPECT_NE(log.records()[0].message.find(u"Missing"), std::u16string::npos);
}

}  // namespace
}  // namespace quil::payload::settings

namespace quil::payload::settings {
namespace {

// Names of an environment's installation carry the environment name once; the release build's
// names (empty environment name) stay as the text gives them.
TEST(WithEnvironmentNameTest, AppendsTheNameWhereTheTextLacksIt) {
  struct Case {
    std::u16string text;
    std::u16string environment;
    std::u16string expected;
  };
  // An ending that already equals the environment name counts even without a space before it, as
  // in "AppHEAD". Otherwise a space and the name are added, but an empty text gets the name alone,
  // without a leading space.
  const Case cases[] = {
      {u"Farview HD\u2122 App", u"", u"Farview HD\u2122 App"},
      {u"Farview HD\u2122 App", u"TEST", u"Farview HD\u2122 App TEST"},
      {u"Uninstall Farview HD\u2122 App", u"INT", u"Uninstall Farview HD\u2122 App INT"},
      {u"Farview HD\u2122 AppHEAD", u"HEAD", u"Farview HD\u2122 AppHEAD"},
      {u"", u"TEST", u"TEST"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withEnvironmentName(c.text, c.environment), c.expected);
  }
}

}  // namespace
}  // namespace quil::payload::settings
