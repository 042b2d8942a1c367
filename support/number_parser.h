// Integers from text: settings attributes, switch values, registry strings, time stamps of
// shared objects. Besides plain decimal the parser takes "0x" hexadecimal, apostrophes between
// digit groups ("1'000"), decimal fractions ("1.5K"), metric suffixes "KkMGTPEZY" (10^3 ...
// 10^24), binary suffixes ("2Ki" = 2048) and, for 64-bit results, the base-32 form "0Z" + 13
// digits (least significant first). Malformed text is a FormatError whose message says what is
// wrong; a text without a single digit ("", "-", "0x", "'") is "Empty string".
#pragma once

#include <cstdint>
#include <string>

#include "support/log_target.h"  // OptionalText: absent text is std::nullopt

namespace quil {

enum class NumberWidth { kInt, kLong };

// The first stage: the text reduced to digits and what to do with them.
struct NumberText {
  std::u16string digits;    // digit characters, possibly with apostrophes between groups
  int radix = 10;           // 10 or 16
  int scale = 0;            // power of ten after the digits (may be negative); 100 + n: shift by n
  bool negative = false;    // a leading "-" was present
  std::uint64_t limit = 0;  // the accumulator must stay below this before each digit
};

// Stage 1: text to `NumberText` for a result of `width`. Throws FormatError with the bare message.
NumberText toNumberText(OptionalText text, NumberWidth width);
// Stage 2: the value of a `NumberText` made for that width. Throws FormatError (bare message).
std::int32_t intFromNumberText(const NumberText& number);
std::int64_t longFromNumberText(const NumberText& number);

// Both throw FormatError "Bad integer '" + text + "': " + message (absent text shows as null).
std::int32_t parseInt(OptionalText text);
// "Bad long '" + text + "': " + message; "0Z"/"0z" + 13 characters is the base-32 form.
std::int64_t parseLong(OptionalText text);
// The fallback for absent or malformed text; never throws for either.
std::int32_t parseIntOr(OptionalText text, std::int32_t fallback);
std::int64_t parseLongOr(OptionalText text, std::int64_t fallback);

// Exactly "true" or "false"; anything else is a FormatError naming the text.
bool parseBoolean(OptionalText text);

}  // namespace quil
