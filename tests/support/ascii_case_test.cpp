// ASCII case: only the 26 letters of each case fold, whatever the other characters are.
#include "support/ascii_case.h"

#include <gtest/gtest.h>

namespace quil {
namespace {

TEST(AsciiCaseTest, OnlyTheAsciiLettersFold) {
  EXPECT_EQ(asciiLower(u'A'), u'a');
  EXPECT_EQ(asciiLower(u'Z'), u'z');
  EXPECT_EQ(asciiUpper(u'a'), u'A');
  EXPECT_EQ(asciiUpper(u'z'), u'Z');
  // The neighbours of the letters, and letters beyond ASCII whose case Windows or Unicode fold.
  for (char16_t c : {u'@', u'[', u'`', u'{', u'$', u'1', u'\u00C9', u'\u00E9', u'\u0130', u'\u0131',
                     u'\u212A', u'\uFF21'}) {
    EXPECT_EQ(asciiLower(c), c) << static_cast<int>(c);
    EXPECT_EQ(asciiUpper(c), c) << static_cast<int>(c);
  }
}

TEST(AsciiCaseTest, EqualsAndStartsWith) {
  struct Case {
    std::u16string_view text;
    std::u16string_view other;
    bool equal;
    bool startsWith;
  };
  const Case cases[] = {
      {u"HTTPS://x", u"https://", false, true},
      {u"hTtP://", u"http://", true, true},
      {u"http:/", u"http://", false, false},
      {u"", u"", true, true},
      {u"con", u"CON", true, true},
      {u"CON\u0130", u"coni", false, false},  // a dotted capital I is no "I"
      {u"\u212Aey", u"key", false, false},    // nor is the Kelvin sign a "K"
      {u"module.XML", u"module.xml", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equalsIgnoringAsciiCase(c.text, c.other), c.equal)
        << std::string(c.other.begin(), c.other.end());
    EXPECT_EQ(startsWithIgnoringAsciiCase(c.text, c.other), c.startsWith)
        << std::string(c.other.begin(), c.other.end());
  }
}

}  // namespace
}  // namespace quil
