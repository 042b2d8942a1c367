/*
 * Checks that arguments are quoted so that Windows splits a command line back into the same texts.
 * Exact results are fixed first, then awkward texts go through quoteArgument and
 * CommandLineToArgvW, and last whole lines are joined.
 */
#include "win/command_line.h"

#include <gtest/gtest.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "win/wide_text.h"

namespace quil::win {
namespace {

TEST(QuoteArgumentTest, Rules) {
  EXPECT_EQ(quoteArgument(u""), u"\"\"");
  // Backslashes stay single unless a quote follows them, and text without blanks or quotes is not
  // wrapped.
  EXPECT_EQ(quoteArgument(u"C:\\plain\\path.exe"), u"C:\\plain\\path.exe");
  EXPECT_EQ(quoteArgument(u"C:\\with space\\a.exe"), u"\"C:\\with space\\a.exe\"");
  EXPECT_EQ(quoteArgument(u"say \"hi\""), u"\"say \\\"hi\\\"\"");
  // A single backslash before the closing quote would escape it and let the argument run on, so it
  // is doubled.
  EXPECT_EQ(quoteArgument(u"C:\\with space\\"), u"\"C:\\with space\\\\\"");
  EXPECT_EQ(quoteArgument(u"tab\there"), u"\"tab\there\"");
}

// Whatever the text, Windows' own splitting gives it back as one argument.
TEST(QuoteArgumentTest, RoundTripThroughCommandLineToArgvW) {
  const std::u16string texts[] = {
      u"",
      u"a",
      u"a b",
      u"a\"b",
      u"\"",
      u"\"\"",
      u"a\\",
      u"a b\\",
      u"a b\\\\",
      u"a\\\"b",
      u"a\\\\\"b c",
      u" ",
      u"\\\\server\\share\\x y",
      u"end\"",
      u"\\",
      u"\t",
      u"x\\\\ \\\\",
      u"C:\\Program Files\\Q\\",
      u"-afterinstall:a \"b\" c\\",
  };
  for (const std::u16string& text : texts) {
    // The program name comes first because Windows splits it by other rules. The word after the
    // argument shows that quoting ended where it should.
    std::u16string line = u"prog.exe " + quoteArgument(text) + u" next";
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(wide(line), &count);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(count, 3) << std::string(line.begin(), line.end());
    EXPECT_EQ(fromWide(argv[1]), text) << std::string(line.begin(), line.end());
    EXPECT_EQ(fromWide(argv[2]), u"next");
    ::LocalFree(argv);
  }
}

TEST(JoinCommandLineTest, QuotesEachAndJoinsWithSpaces) {
  // The empty argument becomes a pair of quotes; otherwise it would vanish from the line.
  EXPECT_EQ(joinCommandLine({u"C:\\a b\\s.exe", u"-silent", u""}),
            u"\"C:\\a b\\s.exe\" -silent \"\"");
  EXPECT_EQ(joinCommandLine({}), u"");
}

}  // namespace
}  // namespace quil::win
