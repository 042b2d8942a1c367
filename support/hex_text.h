// Hexadecimal text of numbers, as the crash reports and exception texts write them.
#pragma once

#include <cstdint>
#include <string>

namespace quil {

// Lower-case hexadecimal digits without leading zeros (at least one digit).
inline void appendLowerHex(std::u16string& out, std::uint64_t value) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  char16_t digits[16];
  int n = 0;
  do {
    digits[n++] = kDigits[value & 15];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out += digits[--n];
}

// "0x" and the lower-case digits.
inline std::u16string prefixedHex(std::uint64_t value) {
  std::u16string text = u"0x";
  appendLowerHex(text, value);
  return text;
}

}  // namespace quil
