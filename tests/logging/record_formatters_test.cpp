// The formatted records are the bytes a log file holds, so they hold raw message codes.
#include "logging/record_formatters.h"

#include <gtest/gtest.h>

#include <new>

#include "logging/exception_text.h"
#include "logging/logger.h"
#include "support/date_format.h"
#include "support/message_codes.h"
#include "tests/logging/log_test_support.h"

namespace quil::logging {
namespace {

using test::makeRecord;

// The formatter leaves out the final line break, which is added here so that the expected texts
// are whole lines.
std::u16string fileLayout(const LogRecord& record, const MessageTextMap* filter = nullptr) {
  std::u16string out;
  FileRecordFormatter().format(filter, out, record);
  return out + u"\r\n";  // as the file sink writes it
}

// Nothing is added here: console text has no final line break.
std::u16string consoleLayout(const LogRecord& record, const MessageTextMap* filter = nullptr) {
  std::u16string out;
  ConsoleRecordFormatter().format(filter, out, record);
  return out;
}

// The file name passed here matters only in reports and errors, which these tests do not check.
MessageTextMap mapOf(const std::string& text) {
  return MessageTextMap::parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                               u"test.strings");
}

// Each line repeats the prefix, with the tag padded to ten characters and the label "Main" to
// five. After the message comes a line with the prefix alone.
TEST(FileRecordFormatterTest, HeaderRecordThreeByteForByte) {
  std::u16string key = obfuscationKeyLine();
  EXPECT_EQ(fileLayout(makeRecord(u"pinit", key)),
            u"[pinit     Main ]  #:12 | 2015-03-02 08:15:30.250 | Level: INFO | Thread: Main-1 | "
            u"Desc: \r\n"
            u"[pinit     Main ]  @#$ Log obfuscation key "
            u"win32_i386_ansi:setupwinnative-1406191.strings $#@\r\n"
            u"[pinit     Main ]  \r\n");
}

// "0123456789" and "Main" make 14 characters and get one space before the bracket, while
// "averylongtag" and "Main" make 16 and get none. A break at LF or CR LF starts a new prefixed
// line, so "a\nb\r\nc\rd" gives three lines, the last with its CR inside.
TEST(FileRecordFormatterTest, MessagesTagsAndDescriptions) {
  const std::u16string head =
      u"#:12 | 2015-03-02 08:15:30.250 | Level: INFO | Thread: Main-1 | Desc: ";
  struct Case {
    const char* what;
    std::u16string tag;
    LogValue message;
    std::u16string description;
    std::u16string expected;
  } cases[] = {
      {"long tag pushes the label right", u"averylongtag", u"m", u"",
       u"[averylongtagMain]  " + head + u"\r\n[averylongtagMain]  m\r\n[averylongtagMain]  \r\n"},
      {"tag of exactly ten characters", u"0123456789", u"m", u"",
       u"[0123456789Main ]  " + head + u"\r\n[0123456789Main ]  m\r\n[0123456789Main ]  \r\n"},
      {"missing message", u"t", LogValue(), u"",
       u"[t         Main ]  " + head + u"\r\n[t         Main ]  (null)\r\n[t         Main ]  \r\n"},
      {"line breaks of every kind; a lone CR stays", u"t", u"a\nb\r\nc\rd", u"x",
       u"[t         Main ]  " + head +
           u"x\r\n[t         Main ]  a\r\n[t         Main ]  b\r\n"
           u"[t         Main ]  c\rd\r\n[t         Main ]  \r\n"},
      {"messages keep their white space in files", u"", u"  padded \t", u"",
       u"[          Main ]  " + head +
           u"\r\n[          Main ]    padded \t\r\n"
           u"[          Main ]  \r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileLayout(makeRecord(c.tag, c.message, c.description)), c.expected) << c.what;
  }
}

// makeRecord sets the record's exception when the message holds an error, and the exception's text
// then stands in the message's place. No map is given, so the description stays a raw code.
TEST(FileRecordFormatterTest, ExceptionsPrintTheirExceptionText) {
  IoError failure(u"disk gone");
  std::u16string text = fileLayout(makeRecord(u"t", failure, msg::stringsFileNotLoaded));
  const std::u16string prefix = u"[t         Main ]  ";
  EXPECT_EQ(text, prefix +
                      u"#:12 | 2015-03-02 08:15:30.250 | Level: INFO | Thread: Main-1 | "
                      u"Desc: {%]Q/r\r\n" +
                      prefix + u"quillavon.Kiln1201: disk gone\r\n" + prefix +
                      u"\t(No stacktrace available)\r\n" + prefix +
                      u"(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n" +
                      prefix + u"\r\n");
}

// Writes some text before it throws, so that a test can tell whether the half-written value is
// dropped.
class ThrowingValue : public Loggable {
 public:
  explicit ThrowingValue(int kind) : kind_(kind) {}
  void appendTo(std::u16string& out) const override {
    out += u"partial";
    // Kinds 0 and 1 are the two forms of running out of memory, the program's own error and the
    // standard library's. Other kinds throw an ordinary error.
    if (kind_ == 0) throw OutOfMemoryError(u"no room");
    if (kind_ == 1) throw std::bad_alloc();
    throw FormatError(u"bad value");
  }

 private:
  int kind_;
};

// The value is converted while the record is formatted, so the failure has to be handled there and
// the record still written. "partial" appears in none of the expected texts.
TEST(FileRecordFormatterTest, AFailingConversionBecomesTheBanner) {
  const std::u16string p = u"[t         Main ]  ";
  const std::u16string head =
      p + u"#:12 | 2015-03-02 08:15:30.250 | Level: INFO | Thread: Main-1 | Desc: \r\n";
  const std::u16string bannerStart = p + u"\r\n" + p + u"\r\n" + p + u"******\r\n" + p +
                                     u"We got a throwable while logging an object:\r\n" + p;
  const std::u16string bannerEnd = u"******\r\n" + p + u"\r\n" + p + u"\r\n" + p + u"\r\n";
  // "OOM" has no line break after it, so the closing stars follow on the same line. The exception
  // text of kind 2 ends with a break, which puts the stars on a line of their own.
  const std::u16string outOfMemory = head + bannerStart + u"OOM" + bannerEnd;
  // Both forms must give the same short text, without an exception text.
  for (int kind : {0, 1}) {
    ThrowingValue value(kind);
    EXPECT_EQ(fileLayout(makeRecord(u"t", value)), outOfMemory) << kind;
  }
  ThrowingValue value(2);
  EXPECT_EQ(fileLayout(makeRecord(u"t", value)),
            head + bannerStart + u"quillavon.Kiln1101: bad value\r\n" + p +
                u"\t(No stacktrace available)\r\n" + p +
                u"(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n" + p +
                bannerEnd);
}

// The tag is translated before it is padded: "prune" gets five spaces, where the raw six-character
// code would have got four. The label stays "Main", because the entry for "{%]Mai" only matches
// text that has the prefix.
TEST(FileRecordFormatterTest, TheMapTranslatesTextAndPrefix) {
  MessageTextMap map =
      mapOf("\"{%]KYx\" = \"Deleted \";\n\"{%]49I\" = \"prune\";\n\"{%]Mai\" = \"Primary\";\n");
  std::u16string text = fileLayout(
      makeRecord(msg::logPruningTag, u"{%]KYxlog_NORMAL_a.txt", msg::oldLogFileDeleted), &map);
  EXPECT_EQ(text,
            u"[prune     Main ]  #:12 | 2015-03-02 08:15:30.250 | Level: INFO | Thread: "
            u"Main-1 | Desc: Deleted \r\n[prune     Main ]  Deleted log_NORMAL_a.txt\r\n"
            u"[prune     Main ]  \r\n");
}

// The console trims the message, separates lines with a lone LF and ends without the extra
// prefixed line of the file layout. A description that is not blank goes on a line before the
// message and gets a colon.
TEST(ConsoleRecordFormatterTest, Layouts) {
  struct Case {
    const char* what;
    LogValue message;
    std::u16string description;
    std::u16string expected;
  } cases[] = {
      {"message alone, trimmed", u"  hello \r\n", u"", u"[t         Main ]  hello"},
      {"blank description is left out", u"hello", u" \t ", u"[t         Main ]  hello"},
      {"description on its own line", u"a\nb", msg::stringsFileNotLoaded,
       u"[t         Main ]  {%]Q/r:\n[t         Main ]  a\n[t         Main ]  b"},
      {"missing message", LogValue(), u"", u"[t         Main ]  (null)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(consoleLayout(makeRecord(u"t", c.message, c.description)), c.expected) << c.what;
  }
}

// With an exception, the description is introduced by "Desc: " and has no colon after it. The
// exception text ends with a line break that is not trimmed, hence the last line with the prefix
// alone.
TEST(ConsoleRecordFormatterTest, ExceptionsShowTheDescriptionFirst) {
  IllegalStateError failure(u"twice");
  const std::u16string p = u"[t         Main ]  ";
  EXPECT_EQ(consoleLayout(makeRecord(u"t", failure, msg::workerTaskErrorShutsDown)),
            p + u"Desc: {%]ZZB\n" + p + u"quillavon.Kiln1105: twice\r\n" + p +
                u"\t(No stacktrace available)\r\n" + p +
                u"(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n" + p);
}

// Has white space at both ends, including a line break, to show where trimming happens.
class PaddedValue : public Loggable {
 public:
  void appendTo(std::u16string& out) const override { out += u" \t value \r\n"; }
};

TEST(RecordFormattersTest, ValuesWriteThemselvesAndOnlyTheConsoleTrims) {
  PaddedValue padded;
  Date date(1425284130250);
  const std::u16string p = u"[t         Main ]  ";
  EXPECT_EQ(consoleLayout(makeRecord(u"t", padded)), p + u"value");
  EXPECT_EQ(consoleLayout(makeRecord(u"t", date)), p + u"2015-03-02 08:15:30.250");
  std::u16string file = fileLayout(makeRecord(u"t", padded));
  // Two prefixed empty lines follow the value in the file: one from its own line break and one
  // that the layout adds after a message.
  EXPECT_NE(file.find(u"\r\n" + p + u" \t value \r\n" + p + u"\r\n" + p + u"\r\n"),
            std::u16string::npos);
}

// Markers above the low seven bits do not change the name: 138 is 128 + 10 and reads as WARNING,
// and 0x8000000F reads as 15, INFO. A level without a name shows the whole number, so 135, which
// is 128 + 7, gives UNDEFINED(135) and not UNDEFINED(7).
TEST(LevelNameTest, SeveritiesAndMarkers) {
  struct Case {
    std::uint32_t level;
    std::u16string name;
  } cases[] = {{5, u"ERROR"},        {10, u"WARNING"},      {12, u"PROBLEM"},
               {15, u"INFO"},        {20, u"DEBUG"},        {100, u"UNIMPORTANT"},
               {138, u"WARNING"},    {7, u"UNDEFINED(7)"},  {135, u"UNDEFINED(135)"},
               {0, u"UNDEFINED(0)"}, {0x8000000Fu, u"INFO"}};
  for (const Case& c : cases) EXPECT_EQ(levelName(c.level), c.name) << c.level;
}

}  // namespace
}  // namespace quil::logging
