#include "licence/flash_cookie_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/errors.h"

namespace quil::licence {
namespace {

// A null `id` selects the failing branch, where `error` is compared and `url` and `timestamp` are
// ignored.
struct ExtractCase {
  const char16_t* text;
  const char16_t* id;  // null: the extraction fails
  const char16_t* url;
  std::int64_t timestamp;
  const char16_t* error;  // the FormatError's message when it fails
};

// A marker includes its final "-", so "quiltimestamp--5-quilend" holds "-5". In
// "quileulaid-quilend" the value would start at index 11, but the terminator is already found at
// index 10, which is an error and not an empty value. With several values missing, the id is
// reported first, as the empty text shows.
constexpr ExtractCase kExtractCases[] = {
    {u"\u0002\u00ffquileulaid-E1-quilend\u0001quilurl-U-quilend\u0003quiltimestamp-1000-quilend",
     u"E1", u"U", 1000, nullptr},
    // Values may come in any order in the file and may be empty.
    {u"quiltimestamp--5-quilend quilurl--quilend quileulaid--quilend", u"", u"", -5, nullptr},
    // The first marker counts; its value ends at the first terminator after it.
    {u"quileulaid-A-quilend-quilend quileulaid-B-quilend quilurl-U-quilend "
     u"quiltimestamp-1'000-quilend",
     u"A", u"U", 1000, nullptr},
    // The time stamp takes the number forms of the long parser.
    {u"quileulaid-E-quilend quilurl-U-quilend quiltimestamp-2K-quilend", u"E", u"U", 2000, nullptr},
    {u"quilurl-U-quilend quiltimestamp-1-quilend", nullptr, nullptr, 0,
     u"Found no quileulaid- value in flash cookie file. "},
    {u"quileulaid-E1-quilend quiltimestamp-1-quilend", nullptr, nullptr, 0,
     u"Found no quilurl- value in flash cookie file. "},
    {u"quileulaid-E1-quilend quilurl-U-quilend", nullptr, nullptr, 0,
     u"Found no quiltimestamp- value in flash cookie file. "},
    // Each marker is looked for in the whole text, also inside another value.
    {u"quileulaid-E1 quilurl-U-quilend quiltimestamp-1-quilend", u"E1 quilurl-U", u"U", 1, nullptr},
    {u"quilurl-U-quilend quiltimestamp-1-quilend quileulaid-E1", nullptr, nullptr, 0,
     u"Found no matching -quilend to value quileulaid- in flash cookie file. "},
    {u"quileulaid-E-quilend quilurl-U-quilend quiltimestamp-12", nullptr, nullptr, 0,
     u"Found no matching -quilend to value quiltimestamp- in flash cookie file. "},
    // A terminator that starts in the marker's own "-" leaves no proper value.
    {u"quileulaid-quilend quilurl-U-quilend quiltimestamp-1-quilend", nullptr, nullptr, 0,
     u"The -quilend of value quileulaid- overlaps its marker in flash cookie file. "},
    {u"quileulaid-E-quilend quilurl-U-quilend quiltimestamp-soon-quilend", nullptr, nullptr, 0,
     u"Bad long 'soon': "},
    {u"quileulaid-E-quilend quilurl-U-quilend quiltimestamp--quilend", nullptr, nullptr, 0,
     u"Bad long '': Empty string"},
    {u"", nullptr, nullptr, 0, u"Found no quileulaid- value in flash cookie file. "},
};

TEST(FlashCookieValuesTest, ExtractsTheMarkedValuesOrFailsWithItsMessage) {
  for (const ExtractCase& c : kExtractCases) {
    std::u16string text(c.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    if (c.id) {
      FlashCookieValues values = extractFlashCookieValues(text);
      EXPECT_EQ(values.id, c.id);
      EXPECT_EQ(values.url, c.url);
      EXPECT_EQ(values.timestamp, c.timestamp);
      continue;
    }
    try {
      extractFlashCookieValues(text);
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      // Only the start is compared, which leaves the parser's own reason after "Bad long 'soon': "
      // open.
      EXPECT_TRUE(error.message().starts_with(c.error))
          << std::string(error.message().begin(), error.message().end());
    }
  }
}

TEST(FlashCookieValuesTest, TextsWithNulCharactersAreSearchedWhole) {
  std::u16string text = u"quileulaid-E1-quilend";
  // Added as single characters, because a literal with an embedded NUL would end there when
  // converted to a string.
  text += u'\0';
  text += u"quilurl-U-quilend";
  text += u'\0';
  text += u"quiltimestamp-7-quilend";
  FlashCookieValues values = extractFlashCookieValues(text);
  // Both values checked lie behind a NUL, so a search that stopped at the first one would throw
  // instead.
  EXPECT_EQ(values.url, u"U");
  EXPECT_EQ(values.timestamp, 7);
}

// A name passes if it starts with "quileula_preacc_", final underscore and lower case included, or
// if its only "#" is its last character. So "quil#" and "#" may begin a chain, while "a#b#" and
// "#a" may not. With the full prefix the place of the "#" does not matter, as
// "quileula_preacc_a#b" shows.
TEST(FlashCookieValuesTest, NameFilterKeepsThePageObjectsAndChainFolders) {
  struct NameCase {
    const char16_t* name;
    bool kept;
  };
  constexpr NameCase kNames[] = {
      {u"quileula_preacc_x.sol", true},
      {u"quileula_preacc_#", true},
      {u"quileula_preacc_a#b", true},
      {u"quil#", true},
      {u"#", true},
      {u"foo.sol", false},
      {u"a#b#", false},
      {u"#a", false},
      {u"quileula_preacc", false},
      {u"QUILEULA_PREACC_x.sol", false},
      {u"", false},
  };
  for (const NameCase& c : kNames) {
    std::u16string name(c.name);
    EXPECT_EQ(isFlashCookieCandidate(name), c.kept) << std::string(name.begin(), name.end());
  }
}

}  // namespace
}  // namespace quil::licence
