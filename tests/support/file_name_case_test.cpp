#include "support/file_name_case.h"

#include <gtest/gtest.h>

namespace quil {
namespace {

TEST(FileNameCaseTest, EachUnitToItsSimpleUpperCase) {
  const std::pair<char16_t, char16_t> cases[] = {
      {u'a', u'A'},
      {u'z', u'Z'},
      {u'A', u'A'},
      {u'0', u'0'},
      {u'-', u'-'},
      {u'\u00E4', u'\u00C4'},  // ä
      {u'\u00FF', u'\u0178'},  // ÿ
      {u'\u00DF', u'\u00DF'},  // ß has no single upper case
      {u'\u00F7', u'\u00F7'},  // ÷ between the letters
      {u'\u0101', u'\u0100'},
      {u'\u0100', u'\u0100'},  // ā, alternating with Ā
      {u'\u012F', u'\u012E'},
      {u'\u0130', u'\u0130'},  // İ stays
      {u'\u0131', u'I'},       // ı
      {u'\u03C9', u'\u03A9'},  // ω
      {u'\u0436', u'\u0416'},  // ж
      {u'\u0450', u'\u0400'},  // ѐ
      {u'\uFF41', u'\uFF21'},  // full-width a
      {char16_t{0xD83D}, char16_t{0xD83D}},
      {char16_t{0xDE00}, char16_t{0xDE00}},  // surrogates
      {u'\uFFFF', u'\uFFFF'},
  };
  for (const auto& [unit, upper] : cases) {
    EXPECT_EQ(fileNameUpperCase(unit), upper) << static_cast<int>(unit);
  }
}

TEST(FileNameCaseTest, NamesThatWindowsTakesForOneFile) {
  EXPECT_EQ(fileNameKey(u"QuillavonClient.exe"), fileNameKey(u"QUILLAVONCLIENT.EXE"));
  EXPECT_EQ(fileNameKey(u"\u00E4rger.txt"), fileNameKey(u"\u00C4RGER.TXT"));
  EXPECT_NE(fileNameKey(u"stra\u00DFe"), fileNameKey(u"STRASSE"));
  EXPECT_NE(fileNameKey(u"a.dll"), fileNameKey(u"a.dl"));
  EXPECT_EQ(fileNameKey(u""), u"");
  // The order of the folded forms.
  EXPECT_EQ(fileNameCompare(u"\u00E4rger.txt", u"\u00C4RGER.TXT"), 0);
  EXPECT_LT(fileNameCompare(u"a", u"B"), 0);
  EXPECT_GT(fileNameCompare(u"b", u"A"), 0);
  EXPECT_LT(fileNameCompare(u"ab", u"ABC"), 0);
  EXPECT_GT(fileNameCompare(u"stra\u00DFe", u"STRASSE"), 0);
}

}  // namespace
}  // namespace quil
