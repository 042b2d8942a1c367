/*
 * Reads integers in two stages. numberText trims the text, takes off the sign, the "0x" mark, the
 * suffix and the decimal point, checks the apostrophes and leaves a NumberText; valueOf turns that
 * into a number, refusing overflow digit by digit, then applies the scale and last the sign.
 * Failures travel inside as a Parsed with a message, so that parseIntOr and parseLongOr can fall
 * back without an exception, while the other integer functions turn the message into a
 * FormatError. The base-32 form of parseLong goes round both stages.
 */
#include "support/number_parser.h"

#include <limits>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/errors.h"
#include "support/unicode_category.h"

namespace quil {
namespace {

constexpr std::u16string_view kSuffixLetters = u"KkMGTPEZY";

// Suffix number of a letter: "K" and "k" 1, "M" 2 ... "Y" 8; 0 for anything else.
int suffixNumber(char16_t c) {
  std::size_t at = kSuffixLetters.find(c);
  if (at == std::u16string_view::npos) return 0;
  return at == 0 ? 1 : static_cast<int>(at);
}

bool isBlank(char16_t c) { return c <= u' '; }

std::u16string_view trim(std::u16string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The code point at `i` (a surrogate pair counts as one); `i` moves past it.
char32_t nextCodePoint(std::u16string_view text, std::size_t& i) {
  // Needs i < text.size(). A surrogate without its partner comes back as it is, so i still moves
  // on and the loops that call this end. The pair D835 DFCE gives 0x10000 + (0x35 << 10) + 0x3CE =
  // 0x1D7CE.
  char16_t c = text[i++];
  if (isHighSurrogate(c) && i < text.size() && isLowSurrogate(text[i])) {
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return c;
}

std::vector<char32_t> codePoints(std::u16string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) out.push_back(nextCodePoint(text, i));
  return out;
}

void appendCodePoint(std::u16string& out, char32_t c) {
  if (c >= 0x10000) {
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// 0-9 for every Unicode decimal digit, 10-35 for ASCII letters, -1 otherwise. Decimal digits
// come in runs of ten from zero, so a digit's value is its distance to the start of its run.
int digitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'z') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'Z') return static_cast<int>(c - U'A') + 10;
  if (c < 0x80 || !isDecimalDigit(c)) return -1;
  // Runs can touch, hence the remainder below: U+1D7D9, a mathematical 1, has eleven digits
  // directly before it, and 11 % 10 is 1.
  int run = 0;
  while (isDecimalDigit(c - 1 - run)) ++run;
  return run % 10;
}

// The outcome of a parse: a value, or the message of the failure.
template <typename T>
struct Parsed {
  T value{};
  std::u16string error;
  // Success is the absence of a message, so a failure must carry a non-empty one.
  bool ok() const { return error.empty(); }
};

// The message is moved into the result (the check does not see that inside a template).
template <typename T>
Parsed<T> failure(std::u16string message) {  // NOLINT(performance-unnecessary-value-param)
  Parsed<T> p;
  p.error = std::move(message);
  return p;
}

std::u16string quoted(char32_t c, std::u16string_view rest) {
  std::u16string text = u"'";
  appendCodePoint(text, c);
  text += u"'";
  text += rest;
  return text;
}

// Example: "1.5K" gets scale 3 from the suffix, loses 1 for the digit after the point and keeps
// the digits "1'5"; valueOf then reckons 15 * 10^2 = 1500. Whether the characters are digits of
// the radix is not checked until valueOf.
Parsed<NumberText> numberText(OptionalText input, NumberWidth width) {
  if (!input) return failure<NumberText>(u"null string");
  std::u16string_view text = trim(*input);
  NumberText number;
  if (!text.empty() && text.front() == u'-') {
    number.negative = true;
    text = trim(text.substr(1));
  }
  // Noted before the decimal point is itself turned into an apostrophe, since only the text's own
  // apostrophes make grouping compulsory.
  bool hadApostrophe = text.find(u'\'') != std::u16string_view::npos;
  bool wide = width == NumberWidth::kLong;
  std::u16string digits;
  std::size_t groupSize;
  std::size_t pointIndex = std::u16string_view::npos;  // in code points

  if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    number.radix = 16;
    // Below 2^28 another hexadecimal digit still fits 32 bits, below 2^60 it fits 64, so valueOf
    // needs no further check for this radix.
    number.limit = wide ? 0x1000000000000000u : 0x10000000u;
    digits = text.substr(2);
    groupSize = 4;
  } else {
    number.radix = 10;
    // A tenth of 2^32 or 2^64, rounded up: 429496729 may take one more digit, yet 4294967296 would
    // not fit, so valueOf checks the digit as well.
    number.limit = wide ? 0x199999999999999Au : 429496730u;
    if (text.empty()) return failure<NumberText>(u"Empty string");
    if (text.size() > 1) {
      char16_t last = text.back();
      int n = text.size() > 2 ? suffixNumber(text[text.size() - 2]) : 0;
      if (last == u'i' && n != 0) {
        // Binary suffix; a fraction is not taken here, so its "." fails as a digit.
        number.scale = 100 + 10 * n;
        text = trim(text.substr(0, text.size() - 2));
      } else if (last != u'i' && suffixNumber(last) != 0) {
        number.scale = 3 * suffixNumber(last);
        text = trim(text.substr(0, text.size() - 1));
      }
      if (number.scale < 100) {
        std::size_t point = text.find(u'.');
        if (point != std::u16string_view::npos) {
          std::u16string_view fraction = text.substr(point + 1);
          for (std::size_t i = 0; i < fraction.size();) {
            if (isDecimalDigit(nextCodePoint(fraction, i))) --number.scale;
          }
          // Counted in code points because the apostrophe check below walks code points; a digit
          // outside the basic plane is two char16_t.
          pointIndex = codePoints(text.substr(0, point)).size();
        }
      }
    }
    digits = text;
    // As an apostrophe the point is skipped by valueOf, and the digits on both sides run together.
    if (pointIndex != std::u16string_view::npos) digits[digits.find(u'.')] = u'\'';
    groupSize = 3;
  }

  // Apostrophes stand exactly where a group ends, counted from the decimal point or the end.
  std::vector<char32_t> chars = codePoints(digits);
  auto reference = static_cast<std::int64_t>(
      pointIndex != std::u16string_view::npos ? pointIndex : chars.size());
  // In "1'000" the reference is 5 and the period 4, so only index 1 (distance 4) must be an
  // apostrophe. A text without apostrophes gets the long period 256, which in ordinary lengths
  // matches at most the point's own place, distance 0.
  std::int64_t period = hadApostrophe ? static_cast<std::int64_t>(groupSize) + 1 : 256;
  // Index 0 is left out, so a lone apostrophe passes here and valueOf reports it as "Empty
  // string".
  for (std::size_t i = 1; i < chars.size(); ++i) {
    std::int64_t e = reference - static_cast<std::int64_t>(i);
    if ((chars[i] == U'\'') != (e % period == 0)) {
      return failure<NumberText>(u"Missing or misplaced apostrophe");
    }
  }
  number.digits = std::move(digits);
  Parsed<NumberText> result;
  result.value = std::move(number);
  return result;
}

// Names of the two widths in the messages.
template <typename U>
struct WidthNames;
template <>
struct WidthNames<std::uint32_t> {
  static constexpr std::u16string_view kArticle = u"an int";
  static constexpr std::u16string_view kSigned = u"signed int";
  // Up to this value ten times it fits the unsigned type; above it the product is past 2^31 (2^63
  // for a long) and could not become a signed result of either sign, so refusing it loses nothing.
  static constexpr std::uint32_t kMaxBeforeTimesTen = 0x12492492;
};
template <>
struct WidthNames<std::uint64_t> {
  static constexpr std::u16string_view kArticle = u"a long";
  static constexpr std::u16string_view kSigned = u"signed long";
  static constexpr std::uint64_t kMaxBeforeTimesTen = 0x1249249249249249;
};

// Works in the unsigned type throughout, so that the magnitude of the lowest value, 2^31 or 2^63,
// can be held before the sign is applied. The NumberText has to be made for the same width, as its
// limit is what keeps value * radix from wrapping.
template <typename U>
Parsed<std::make_signed_t<U>> valueOf(const NumberText& number) {
  using S = std::make_signed_t<U>;
  using Names = WidthNames<U>;
  constexpr U kTopBit = U{1} << (std::numeric_limits<U>::digits - 1);
  const U radix = static_cast<U>(number.radix);
  const U limit = static_cast<U>(number.limit);
  std::u16string_view text = number.digits;
  U value = 0;
  bool anyDigit = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = nextCodePoint(text, i);
    if (c == U'\'') continue;
    int digit = digitValue(c);
    if (digit < 0 || digit >= number.radix) {
      return failure<S>(quoted(c, u" is not a valid digit"));
    }
    if ((value & kTopBit) != 0 || value >= limit) {
      return failure<S>(u"Value is too large for " + std::u16string(Names::kArticle));
    }
    if (number.radix == 10 &&
        value * radix > std::numeric_limits<U>::max() - static_cast<U>(digit)) {
      return failure<S>(u"Value is too large for " + std::u16string(Names::kArticle));
    }
    value = value * radix + static_cast<U>(digit);
    anyDigit = true;
  }
  // Text made of apostrophes only, or "0x" alone, holds no number.
  if (!anyDigit) return failure<S>(u"Empty string");

  if (number.scale >= 100) {
    int shift = number.scale - 100;
    // Shifting by the full width or more is undefined in C++, so "1Ti" (shift 40) is refused for
    // an int before the shift.
    if (shift > std::numeric_limits<U>::digits - 1) {
      return failure<S>(u"Binary suffix too large for " + std::u16string(Names::kArticle));
    }
    U shifted = value << shift;
    if ((shifted >> shift) != value) {
      return failure<S>(u"Scaled value is too large for " + std::u16string(Names::kArticle));
    }
    value = shifted;
  } else if (number.scale > 0) {
    for (int i = 0; i < number.scale; ++i) {
      if (value > Names::kMaxBeforeTimesTen) {
        return failure<S>(u"Scaled value is too large for " + std::u16string(Names::kArticle));
      }
      value *= 10;
    }
  } else {
    // Surplus fraction digits are cut, not rounded: "1.9" is 19 / 10 = 1, and "-1.9" gives -1
    // because the sign comes later.
    for (int i = number.scale; i < 0 && value != 0; ++i) value /= 10;
  }

  Parsed<S> result;
  if (number.negative) {
    // "-2147483648" passes with exactly the top bit set, and 0 minus it wraps to the lowest int.
    if (value > kTopBit) {
      return failure<S>(u"Too negative to fit in " + std::u16string(Names::kArticle));
    }
    result.value = static_cast<S>(U{0} - value);
  } else {
    // Hexadecimal is read as a bit pattern: "0xFFFFFFFF" is the int -1, whereas decimal 4294967295
    // is refused.
    if (number.radix == 10 && (value & kTopBit) != 0) {
      return failure<S>(u"Too large to fit in a " + std::u16string(Names::kSigned));
    }
    result.value = static_cast<S>(value);
  }
  return result;
}

Parsed<std::int32_t> parseIntText(OptionalText text) {
  Parsed<NumberText> number = numberText(text, NumberWidth::kInt);
  if (!number.ok()) return failure<std::int32_t>(std::move(number.error));
  return valueOf<std::uint32_t>(number.value);
}

Parsed<std::int64_t> parseBase32(std::u16string_view digits) {
  std::vector<char32_t> chars = codePoints(digits);
  if (chars.size() != 13) {
    return failure<std::int64_t>(u"base32-encoded long must be exactly 13 characters");
  }
  // Least significant digit first; the top digit's highest bit falls off the 64 bits.
  std::uint64_t value = 0;
  // Walking from the back puts the last character in the highest bits: "01" and eleven zeros give
  // 32.
  for (std::size_t k = chars.size(); k-- > 0;) {
    int digit = digitValue(chars[k]);
    if (digit < 0 || digit >= 32)
      return failure<std::int64_t>(quoted(chars[k], u" is not a base32 digit"));
    value = (value << 5) + static_cast<std::uint64_t>(digit);
  }
  Parsed<std::int64_t> result;
  result.value = static_cast<std::int64_t>(value);
  return result;
}

Parsed<std::int64_t> parseLongText(OptionalText text) {
  // Tested on the text as given, without trimming or a sign; a leading blank or "-" sends it to
  // the ordinary parser.
  if (text && text->size() >= 2 && (*text)[0] == u'0' &&
      ((*text)[1] == u'Z' || (*text)[1] == u'z')) {
    return parseBase32(text->substr(2));
  }
  Parsed<NumberText> number = numberText(text, NumberWidth::kLong);
  if (!number.ok()) return failure<std::int64_t>(std::move(number.error));
  return valueOf<std::uint64_t>(number.value);
}

[[noreturn]] void throwWrapped(std::u16string_view kind, OptionalText text,
                               const std::u16string& message) {
  std::u16string full = u"Bad ";
  full += kind;
  full += u" '";
  full += text ? *text : u"null";
  full += u"': ";
  full += message;
  throw FormatError(std::move(full));
}

}  // namespace

NumberText toNumberText(OptionalText text, NumberWidth width) {
  Parsed<NumberText> number = numberText(text, width);
  if (!number.ok()) throw FormatError(std::move(number.error));
  return std::move(number.value);
}

std::int32_t intFromNumberText(const NumberText& number) {
  Parsed<std::int32_t> value = valueOf<std::uint32_t>(number);
  if (!value.ok()) throw FormatError(std::move(value.error));
  return value.value;
}

std::int64_t longFromNumberText(const NumberText& number) {
  Parsed<std::int64_t> value = valueOf<std::uint64_t>(number);
  if (!value.ok()) throw FormatError(std::move(value.error));
  return value.value;
}

std::int32_t parseInt(OptionalText text) {
  Parsed<std::int32_t> value = parseIntText(text);
  if (!value.ok()) throwWrapped(u"integer", text, value.error);
  return value.value;
}

std::int64_t parseLong(OptionalText text) {
  Parsed<std::int64_t> value = parseLongText(text);
  if (!value.ok()) throwWrapped(u"long", text, value.error);
  return value.value;
}

std::int32_t parseIntOr(OptionalText text, std::int32_t fallback) {
  Parsed<std::int32_t> value = parseIntText(text);
  return value.ok() ? value.value : fallback;
}

std::int64_t parseLongOr(OptionalText text, std::int64_t fallback) {
  Parsed<std::int64_t> value = parseLongText(text);
  return value.ok() ? value.value : fallback;
}

bool parseBoolean(OptionalText text) {
  if (!text) throw FormatError(u"Boolean value must be 'true' or 'false', not null");
  // No trimming and no change of case here: " true" and "TRUE" fail.
  if (*text == u"true") return true;
  if (*text == u"false") return false;
  throw FormatError(u"Boolean value must be 'true' or 'false', not the string '" +
                    std::u16string(*text) + u"'");
}

}  // namespace quil
