/*
 * Checks how log file names are built and ordered. A name carries the start time and a rotation
 * letter, each of which the settings can leave out. The order compares names segment by segment
 * between underscores, shorter segments first, which puts the letters in the sequence in which
 * rotationLetters counts them.
 */
#include "logging/log_file_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quil::logging {
namespace {

TEST(RotationLettersTest, BijectiveBase26) {
  struct Case {
    std::int64_t n;
    const char16_t* letters;
  };
  // There is no zero digit, so each length starts again at all "a". One and two letters give 26 +
  // 676 = 702 names, numbers 0 to 701, so 702 is "aaa"; another 17576 names make 18278 the first
  // with four letters.
  const Case cases[] = {{0, u"a"},     {1, u"b"},       {25, u"z"},      {26, u"aa"},
                        {27, u"ab"},   {51, u"az"},     {52, u"ba"},     {701, u"zz"},
                        {702, u"aaa"}, {18277, u"zzz"}, {18278, u"aaaa"}};
  for (const Case& c : cases) EXPECT_EQ(rotationLetters(c.n), c.letters) << c.n;
}

// 2015-03-02 08:15:30.250 UTC
constexpr std::int64_t kStart = 1425284130250;

TEST(LogFileNameTest, DefaultSettingsCarryTimeAndLetter) {
  FileLogSettings settings;
  EXPECT_EQ(logFileName(settings, kStart, kStart, 0),
            u"log_NORMAL_setupwinnative_20150302_081530_1425284130250_a.txt");
  EXPECT_EQ(logFileName(settings, kStart, kStart, 1),
            u"log_NORMAL_setupwinnative_20150302_081530_1425284130250_b.txt");
  // The two times differ by 3 ms here, and the name shows the third argument, not the second.
  EXPECT_EQ(logFileName(settings, kStart + 3, kStart, 26),
            u"log_NORMAL_setupwinnative_20150302_081530_1425284130250_aa.txt");
}

TEST(LogFileNameTest, NoDateAndNoRotation) {
  FileLogSettings settings;
  settings.noDate = true;
  EXPECT_EQ(logFileName(settings, kStart, kStart, 0), u"log_NORMAL_setupwinnative_a.txt");
  // With a rotation size of zero or less the letter is left out, and the index 4 has no effect.
  settings.rotationSize = 0;
  EXPECT_EQ(logFileName(settings, kStart, kStart, 4), u"log_NORMAL_setupwinnative.txt");
  settings.noDate = false;
  settings.rotationSize = -5;
  EXPECT_EQ(logFileName(settings, kStart, kStart, 4),
            u"log_NORMAL_setupwinnative_20150302_081530_1425284130250.txt");
}

TEST(LogFileNameTest, TimePartAcrossDates) {
  FileLogSettings settings;
  settings.rotationSize = 0;
  struct Case {
    std::int64_t millis;
    const char16_t* name;
  };
  // Covers time zero, 29 February in a century year that is a leap year, and the last millisecond
  // of 2024, where the 999 ms must not round up into the next year.
  const Case cases[] = {
      {0, u"log_NORMAL_setupwinnative_19700101_000000_0.txt"},
      {951782400000, u"log_NORMAL_setupwinnative_20000229_000000_951782400000.txt"},
      {1735689599999, u"log_NORMAL_setupwinnative_20241231_235959_1735689599999.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(logFileName(settings, c.millis, c.millis, 0), c.name);
}

TEST(LogFileNameOrderTest, SegmentsByLengthThenCodeUnits) {
  EXPECT_TRUE(logFileNameLess(u"log_NORMAL_x_z.txt", u"log_NORMAL_x_aa.txt"));
  EXPECT_FALSE(logFileNameLess(u"log_NORMAL_x_aa.txt", u"log_NORMAL_x_z.txt"));
  EXPECT_TRUE(logFileNameLess(u"log_NORMAL_x_a.txt", u"log_NORMAL_x_b.txt"));
  // Segments, not characters: "x.txt" is longer than "x".
  EXPECT_TRUE(logFileNameLess(u"log_NORMAL_x_a.txt", u"log_NORMAL_x.txt"));
  EXPECT_TRUE(logFileNameLess(u"log_a", u"log_a_b"));
  // Equal names are not less than each other, which std::sort requires of its comparison.
  EXPECT_FALSE(logFileNameLess(u"log_a", u"log_a"));
  // The first segment that differs decides: "9" is shorter than "10", so the later "z" and "a" do
  // not count.
  EXPECT_TRUE(logFileNameLess(u"log_9_z", u"log_10_a"));

  std::vector<std::u16string> names = {u"l_ab.txt", u"l_z.txt", u"l_b.txt", u"l_aa.txt",
                                       u"l_a.txt"};
  std::sort(names.begin(), names.end(),
            [](const auto& a, const auto& b) { return logFileNameLess(a, b); });
  EXPECT_EQ(names, (std::vector<std::u16string>{u"l_a.txt", u"l_b.txt", u"l_z.txt", u"l_aa.txt",
                                                u"l_ab.txt"}));
}

}  // namespace
}  // namespace quil::logging
