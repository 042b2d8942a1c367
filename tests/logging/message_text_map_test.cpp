// The map reads a strings file's lines and a log's messages as they lie on the disk, so its tests
// hold raw message codes, known ones and some that no strings file has.
#include "logging/message_text_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "tests/common/log_recorder.h"

namespace quil::logging {
using namespace std::string_literals;
namespace {

using test::LogRecorder;

// The bytes go in unconverted, and the name is the one that reports and errors carry. Callers pass
// temporary strings, so the map must not point into the text after parsing.
MessageTextMap parse(const std::string& text) {
  return MessageTextMap::parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                               u"test.strings");
}

std::u16string failureOf(const std::string& text) {
  // Takes the reports of skipped lines while the text is parsed.
  LogRecorder quiet;
  try {
    parse(text);
  } catch (const FormatError& error) {
    return error.message();
  }
  // Distinguishes a load that succeeded from a failure with its message.
  return u"(loaded)";
}

TEST(MessageTextMapTest, EntriesCommentsAndLineEnds) {
  LogRecorder target;
  // The three entries cover the line ends CR LF, a lone CR, LF and none at all after the last one.
  // The bytes C3 BC are UTF-8 for U+00FC.
  MessageTextMap map = parse(
      "// comment\r\n\"{%]KYx\" = \"Deleted \";\r\"{%]+js\" = \"Could not delete \";\n"
      "\"{%]49I\" = \"pr\xC3\xBCne\";");
  EXPECT_TRUE(target.records().empty());
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(map.prefix(), u"{%]");
  EXPECT_EQ(map.codeLength(), 6u);
  ASSERT_NE(map.find(msg::logPruningTag), nullptr);
  EXPECT_EQ(*map.find(msg::logPruningTag), u"pr\u00FCne");
  EXPECT_EQ(map.find(u"{%]zzz"), nullptr);
}

// An empty line counts as no entry and is reported too, but the end of the text after the last
// line break is not.
TEST(MessageTextMapTest, OtherLinesAreReportedAndSkipped) {
  LogRecorder target;
  MessageTextMap map =
      parse("\"{%]KYx\" = \"a\";\n\nnot an entry\n\"{%]KYy\" = \"b\"\n\"{%]KYz\" = \"c\";\n");
  EXPECT_EQ(map.size(), 2u);
  auto records = target.records();
  ASSERT_EQ(records.size(), 3u);
  const char16_t* lines[] = {u"", u"not an entry", u"\"{%]KYy\" = \"b\""};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].level, 12u);
    EXPECT_EQ(records[i].tag, msg::stringsTag);
    // The skipped lines are 2, 3 and 4, so the digit is '2' + i.
    EXPECT_EQ(records[i].message, u"test.strings:" + std::u16string(1, u'2' + i) +
                                      msg::stringsLineSkipped + lines[i] +
                                      msg::stringsLineSkippedEnd);
  }
}

// Octal 101 is 65, 'A', and octal 60 is 48, '0'. In \477 only 47 is taken, which is 39, the
// apostrophe, and the 7 stays as text. An unknown escape loses its backslash, while a lone one at
// the end stays.
TEST(MessageTextMapTest, Unescaping) {
  struct Case {
    std::u16string escaped;
    std::u16string plain;
  } cases[] = {
      {u"\\b\\f\\n\\r\\t", u"\b\f\n\r\t"},
      {u"\\101\\60\\0x", u"A0\0x"s},
      {u"\\477", u"'7"},  // a first digit above 3 takes two digits at most
      {u"\\3777", u"\u00FF7"},
      {u"\\u0041\\u00e9\\u20AC", u"A\u00E9\u20AC"},
      {u"\\\"\\\\\\q", u"\"\\q"},
      {u"end\\", u"end\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(unescapeStringsText(c.escaped), c.plain);
}

TEST(MessageTextMapTest, LoadFailuresNameTheLine) {
  struct Case {
    std::string file;
    std::u16string message;
  } cases[] = {
      {"\"{%]KYx\" = \"a\";\n\"{%]KYyy\" = \"b\";\n",
       u"test.strings:2: Different lengths of codes"},
      {"\"{%]KYx\" = \"a\";\n// c\n\"x%]KYy\" = \"b\";\n",
       u"test.strings:3: No common prefix for codes"},
      {"\"{%]KYx\" = \"\\u00g1\";\n", u"test.strings:1: Non-hex-digit 'g' in \\uXXXX escape"},
      {"\"{%]KYx\" = \"\\u00\";\n", u"test.strings:1: Non-hex-digit '' in \\uXXXX escape"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.file), c.message);
}

// At the prefix "{%]" the map takes six characters as a code. In "{%]{%]KYx" these are "{%]{%]",
// an unknown code, so the search goes on at "KYx" and finds no prefix there. A tail shorter than
// six characters is left as it is.
TEST(MessageTextMapTest, ApplyingReplacesCodesNextToOtherText) {
  MessageTextMap map = parse(
      "\"{%]KYx\" = \"Deleted \";\n\"{%]nCd\" = \"Pruning took \";\n"
      "\"{%]dBw\" = \" ms\";\n");
  struct Case {
    std::u16string in;
    std::u16string out;
  } cases[] = {
      {u"{%]KYxlog_NORMAL_a.txt", u"Deleted log_NORMAL_a.txt"},
      {u"{%]nCd5001{%]dBw", u"Pruning took 5001 ms"},
      {u"no codes at all", u"no codes at all"},
      {u"[{%]KYx", u"[Deleted "},
      {u"{%]zzz{%]KYx", u"{%]zzzDeleted "},
      {u"{%]{%]KYx", u"{%]{%]KYx"},  // an unknown code is skipped whole
      {u"tail {%]KY", u"tail {%]KY"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(map.apply(c.in), c.out);
}

// The prefix is what all codes have in common, so with a single entry it is the whole code and
// nothing is left after it.
TEST(MessageTextMapTest, OneEntryMakesItsCodeThePrefix) {
  MessageTextMap map = parse("\"{%]KYx\" = \"only\";\n");
  EXPECT_EQ(map.prefix(), msg::oldLogFileDeleted);
  EXPECT_EQ(map.apply(u"a{%]KYxb"), u"aonlyb");
}

// Without entries there is no prefix or code length to search with, and the text must come back
// unchanged.
TEST(MessageTextMapTest, AnEmptyFileChangesNothing) {
  MessageTextMap map = parse("// nothing yet\n");
  EXPECT_EQ(map.apply(msg::oldLogFileDeleted), msg::oldLogFileDeleted);
}

}  // namespace
}  // namespace quil::logging
