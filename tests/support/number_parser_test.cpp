#include "support/number_parser.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/errors.h"
#include "support/text_codecs.h"
#include "tests/common/printable_text.h"

namespace quil {
namespace {

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kLongMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kLongMax = std::numeric_limits<std::int64_t>::max();

std::string narrow(OptionalText text) { return text ? quil::test::narrow(*text) : "(absent)"; }

// The message of the FormatError that `parse` throws, or "(no error)".
template <typename Parse>
std::u16string errorOf(Parse parse) {
  // Only FormatError is handled; an exception of another type escapes and fails the test.
  try {
    parse();
  } catch (const FormatError& e) {
    return e.message();
  }
  return u"(no error)";
}

template <typename T>
struct Accepted {
  std::u16string_view text;
  T value;
};

TEST(NumberParserTest, IntAcceptedTexts) {
  // A fraction lowers the power of ten that the suffix gives, and leftover decimals are cut, not
  // rounded: 1.2345K is 12345 / 10 = 1234. Decimal digits are grouped by three and hexadecimal
  // ones by four. Hexadecimal texts without a sign may fill all 32 bits, so 0xFFFFFFFF is -1.
  const Accepted<std::int32_t> cases[] = {
      {u"0", 0},
      {u"7", 7},
      {u"007", 7},
      {u"1'000", 1000},
      {u"1'234'567", 1234567},
      {u"'123", 123},
      {u"1.5K", 1500},
      {u"1.5 k", 1500},
      {u"1.2345K", 1234},
      {u"1.234'5K", 1234},
      {u"1'000.5", 1000},
      {u"1.5", 1},
      {u"0.5", 0},
      {u".5", 0},
      {u"5.", 5},
      {u"1.K", 1000},
      {u"1k", 1000},
      {u"2M", 2000000},
      {u"10 M", 10000000},
      {u"1G", 1000000000},
      {u"2Ki", 2048},
      {u"3 Ki", 3072},
      {u"1'024Ki", 1048576},
      {u"1Gi", 1073741824},
      {u"-2Gi", kIntMin},
      {u"-0x10", -16},
      {u"0X10", 16},
      {u"0xabcDEF", 0xABCDEF},
      {u"0x7fffffff", 2147483647},
      {u"0xFFFFFFFF", -1},
      {u"0xFFFF'FFFF", -1},
      {u"0x80000000", kIntMin},
      {u"-0x80000000", kIntMin},
      {u"0x00000000FFFFFFFF", -1},
      {u"  -  12  ", -12},
      {u"\t42\r\n", 42},
      {u"-0", 0},
      {u"2147483647", 2147483647},
      {u"-2147483648", kIntMin},
      {u"-2'147'483'648", kIntMin},
      // the first character is never checked, even where a group would need an apostrophe
      {u"1000'000", 1000000},
      {u"0xF'FFFF", 0xFFFFF},
      {u"000000000000000000000000000004", 4},
      // other decimal digits: fullwidth, Arabic-Indic, and two runs of mathematical digits
      {u"\uFF11\uFF12\uFF13", 123},
      {u"\u0664\u0662", 42},
      {u"\U0001D7CF\U0001D7D0", 12},
      {u"\U0001D7D9\U0001D7DA", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    EXPECT_EQ(errorOf([&] { parseInt(c.text); }), u"(no error)");
    // The fallback -99 is not the value of any case, so a text that is wrongly refused shows up
    // here.
    EXPECT_EQ(parseIntOr(c.text, -99), c.value);
    // Decimal texts mean the same as 64-bit numbers; hexadecimal ones are bit patterns.
    bool hex = c.text.find(u"0x") != std::u16string_view::npos ||
               c.text.find(u"0X") != std::u16string_view::npos;
    // Hexadecimal texts are skipped because the width changes their meaning: 0xFFFFFFFF is -1 as
    // an int but 4294967295 as a long.
    if (!hex) {
      EXPECT_EQ(parseLongOr(c.text, -99), c.value);
    }
  }
}

struct Rejected {
  OptionalText text;
  std::u16string_view message;
};

TEST(NumberParserTest, IntRejectedTextsNameTheirFault) {
  // The message tells which check failed. 4294967296 needs more than 32 bits, while 4294967295
  // fits into them but not into a signed int. 3G gets through the scaling and fails at the sign,
  // whereas 4G is already refused by the scaling. The base-32 form is for longs only, so here its
  // Z is just a bad digit. A character outside the 16-bit range is quoted whole, not as half a
  // surrogate pair.
  const Rejected cases[] = {
      {std::nullopt, u"null string"},
      {u"", u"Empty string"},
      {u"   ", u"Empty string"},
      {u"-", u"Empty string"},
      {u" - ", u"Empty string"},
      {u"0x", u"Empty string"},
      {u"'", u"Empty string"},
      {u"4294967296", u"Value is too large for an int"},
      {u"4294967299", u"Value is too large for an int"},
      {u"99999999999", u"Value is too large for an int"},
      {u"0x100000000", u"Value is too large for an int"},
      {u"4294967295", u"Too large to fit in a signed int"},
      {u"2147483648", u"Too large to fit in a signed int"},
      {u"3G", u"Too large to fit in a signed int"},
      {u"2Gi", u"Too large to fit in a signed int"},
      {u"-2147483649", u"Too negative to fit in an int"},
      {u"-0xFFFFFFFF", u"Too negative to fit in an int"},
      {u"4G", u"Scaled value is too large for an int"},
      {u"1T", u"Scaled value is too large for an int"},
      {u"4Gi", u"Scaled value is too large for an int"},
      {u"1Ti", u"Binary suffix too large for an int"},
      {u"1Yi", u"Binary suffix too large for an int"},
      {u"+12", u"'+' is not a valid digit"},
      {u"K", u"'K' is not a valid digit"},
      {u"Ki", u"'K' is not a valid digit"},
      {u"1.5Ki", u"'.' is not a valid digit"},
      {u"5i", u"'i' is not a valid digit"},
      {u"5.5i", u"'i' is not a valid digit"},
      {u"12x", u"'x' is not a valid digit"},
      {u"12a", u"'a' is not a valid digit"},
      {u"0x10K", u"'K' is not a valid digit"},
      {u"0xG", u"'G' is not a valid digit"},
      {u"1.2.3", u"'.' is not a valid digit"},
      {u"1 000", u"' ' is not a valid digit"},
      {u".", u"'.' is not a valid digit"},
      {u"0Z0000000000000", u"'Z' is not a valid digit"},
      {u"1\u00B2", u"'\u00B2' is not a valid digit"},
      {u"1\U0001F600", u"'\U0001F600' is not a valid digit"},
      {u"10'00", u"Missing or misplaced apostrophe"},
      {u"1'5", u"Missing or misplaced apostrophe"},
      {u"1''000", u"Missing or misplaced apostrophe"},
      {u"1'000'", u"Missing or misplaced apostrophe"},
      {u"1'000.00'5", u"Missing or misplaced apostrophe"},
      {u"0xFF'FF'FF", u"Missing or misplaced apostrophe"},
      {u"0xFFF'FF", u"Missing or misplaced apostrophe"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    // Absent text is quoted as the word null, in the same place where a present text would stand.
    std::u16string shown = c.text ? std::u16string(*c.text) : u"null";
    EXPECT_EQ(errorOf([&] { parseInt(c.text); }),
              u"Bad integer '" + shown + u"': " + std::u16string(c.message));
    EXPECT_EQ(parseIntOr(c.text, -99), -99);
  }
}

TEST(NumberParserTest, LongAcceptedTexts) {
  // After 0Z come 13 base-32 digits, 0 to 9 and a to v in either case, with the least significant
  // first. So 0z1000000000000 is 1, and a 1 in the last place is worth 32^12 = 2^60 =
  // 1152921504606846976. Thirteen digits hold 65 bits, one more than a long, and thirteen times v
  // gives -1.
  const Accepted<std::int64_t> cases[] = {
      {u"4294967296", 4294967296},
      {u"3G", 3000000000},
      {u"9'223'372'036'854'775'807", kLongMax},
      {u"-9223372036854775808", kLongMin},
      {u"0xFFFFFFFFFFFFFFFF", -1},
      {u"0x7FFF'FFFF'FFFF'FFFF", kLongMax},
      {u"0xFFFFFFFF", 4294967295},
      {u"-0xFFFFFFFF", -4294967295},
      {u"1Ti", 1099511627776},
      {u"7Ei", 8070450532247928832},
      {u"-8Ei", kLongMin},
      {u"9.2E", 9200000000000000000},
      {u"1.5P", 1500000000000000},
      {u"1425284130250", 1425284130250},
      {u"0Z0000000000000", 0},
      {u"0z1000000000000", 1},
      {u"0Z0000000000001", 1152921504606846976},
      {u"0Zvvvvvvvvvvvvv", -1},
      {u"0ZVVVVVVVVVVVVV", -1},
      {u"0Z0123456789abc", -4203784549575849952},
      {u"0Z0123456789ABC", -4203784549575849952},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    EXPECT_EQ(errorOf([&] { parseLong(c.text); }), u"(no error)");
    EXPECT_EQ(parseLongOr(c.text, -99), c.value);
  }
}

TEST(NumberParserTest, LongRejectedTextsNameTheirFault) {
  // The limits follow the same pattern as for int: 18446744073709551616 is 2^64 and needs a 65th
  // bit, while 10E fits into 64 bits but exceeds the signed range. The 0Z prefix is recognized
  // only at the very start, so with a leading space the Z is refused as an ordinary digit.
  const Rejected cases[] = {
      {std::nullopt, u"null string"},
      {u"", u"Empty string"},
      {u"18446744073709551616", u"Value is too large for a long"},
      {u"0x10000000000000000", u"Value is too large for a long"},
      {u"18446744073709551615", u"Too large to fit in a signed long"},
      {u"9223372036854775808", u"Too large to fit in a signed long"},
      {u"8Ei", u"Too large to fit in a signed long"},
      {u"-9223372036854775809", u"Too negative to fit in a long"},
      {u"-0x8000000000000001", u"Too negative to fit in a long"},
      {u"16Ei", u"Scaled value is too large for a long"},
      {u"1Z", u"Scaled value is too large for a long"},
      {u"20E", u"Scaled value is too large for a long"},
      {u"10E", u"Too large to fit in a signed long"},
      {u"1Zi", u"Binary suffix too large for a long"},
      {u"12x", u"'x' is not a valid digit"},
      {u"10'00", u"Missing or misplaced apostrophe"},
      {u"0Z000000000000", u"base32-encoded long must be exactly 13 characters"},
      {u"0Z00000000000000", u"base32-encoded long must be exactly 13 characters"},
      {u"0z", u"base32-encoded long must be exactly 13 characters"},
      {u"0Z000000000000w", u"'w' is not a base32 digit"},
      {u"0Z-000000000000", u"'-' is not a base32 digit"},
      {u" 0Z0000000000000", u"'Z' is not a valid digit"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(narrow(c.text));
    std::u16string shown = c.text ? std::u16string(*c.text) : u"null";
    EXPECT_EQ(errorOf([&] { parseLong(c.text); }),
              u"Bad long '" + shown + u"': " + std::u16string(c.message));
    EXPECT_EQ(parseLongOr(c.text, -99), -99);
  }
}

TEST(NumberParserTest, FirstStageDescribesTheNumber) {
  NumberText n = toNumberText(u" 1.5K ", NumberWidth::kInt);
  // The decimal point is stored as an apostrophe and survives only in the scale. K stands for 10^3
  // and one digit follows the point, leaving 3 - 1 = 2, so the value is 15 × 10^2 = 1500.
  EXPECT_EQ(n.digits, u"1'5");
  EXPECT_EQ(n.radix, 10);
  EXPECT_EQ(n.scale, 2);
  EXPECT_FALSE(n.negative);
  // The limit is 2^32 divided by the radix and rounded up: 4294967296 / 10 = 429496729.6 becomes
  // 429496730. For radix 16 below the division is exact and gives 0x10000000.
  EXPECT_EQ(n.limit, 429496730u);

  n = toNumberText(u"-0xFF'FFFF", NumberWidth::kInt);
  // Sign and prefix are gone from the digits, while the apostrophes remain.
  EXPECT_EQ(n.digits, u"FF'FFFF");
  EXPECT_EQ(n.radix, 16);
  EXPECT_EQ(n.scale, 0);
  EXPECT_TRUE(n.negative);
  EXPECT_EQ(n.limit, 0x10000000u);

  n = toNumberText(u"2Ki", NumberWidth::kLong);
  EXPECT_EQ(n.digits, u"2");
  // Ki means a factor of 2^10 and is held as 110, which keeps it apart from powers of ten such as
  // the 2 above or the -2 below.
  EXPECT_EQ(n.scale, 110);
  // The same rule with 64 bits: 2^64 / 10, rounded up.
  EXPECT_EQ(n.limit, 0x199999999999999Au);
  EXPECT_EQ(toNumberText(u"0x1", NumberWidth::kLong).limit, 0x1000000000000000u);
  EXPECT_EQ(toNumberText(u"1.25", NumberWidth::kLong).scale, -2);

  // The bare messages of both stages, without the wrapping of parseInt.
  EXPECT_EQ(errorOf([] { toNumberText(std::nullopt, NumberWidth::kInt); }), u"null string");
  // Misplaced apostrophes are found in the first stage. The signed range is tested only in the
  // second, so the next case has to run both.
  EXPECT_EQ(errorOf([] { toNumberText(u"10'00", NumberWidth::kInt); }),
            u"Missing or misplaced apostrophe");
  EXPECT_EQ(errorOf([] { intFromNumberText(toNumberText(u"3G", NumberWidth::kInt)); }),
            u"Too large to fit in a signed int");
  EXPECT_EQ(longFromNumberText(toNumberText(u"3G", NumberWidth::kLong)), 3000000000);
}

TEST(NumberParserTest, OrVariantsKeepTheFallbackForAbsentText) {
  EXPECT_EQ(parseIntOr(std::nullopt, -1), -1);
  // 536870912 is passed as a fallback and comes back unchanged; it is never parsed.
  EXPECT_EQ(parseLongOr(std::nullopt, 536870912), 536870912);
  EXPECT_EQ(parseIntOr(u"3", -1), 3);
}

TEST(NumberParserTest, BooleansAreExactlyTrueOrFalse) {
  EXPECT_TRUE(parseBoolean(u"true"));
  EXPECT_FALSE(parseBoolean(u"false"));
  // Nothing is trimmed and case counts, unlike with numbers, where surrounding spaces are
  // accepted. The message stands alone, without the "Bad integer" prefix that parseInt puts in
  // front.
  const Rejected cases[] = {
      {std::nullopt, u"Boolean value must be 'true' or 'false', not null"},
      {u"True", u"Boolean value must be 'true' or 'false', not the string 'True'"},
      {u" true", u"Boolean value must be 'true' or 'false', not the string ' true'"},
      {u"1", u"Boolean value must be 'true' or 'false', not the string '1'"},
      {u"", u"Boolean value must be 'true' or 'false', not the string ''"},
  };
  for (const Rejected& c : cases) {
    EXPECT_EQ(errorOf([&] { parseBoolean(c.text); }), c.message) << narrow(c.text);
  }
}

}  // namespace
}  // namespace quil
