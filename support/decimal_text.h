// Decimal text of a number, for the messages of errors and log records in the support library.
#pragma once

#include <cstdint>
#include <string>

namespace quil {

inline std::u16string decimalText(std::int64_t value) {
  char16_t digits[24];
  int at = 24;
  // Work on the negative side so that the smallest 64-bit value needs no special case.
  std::int64_t rest = value < 0 ? value : -value;
  do {
    digits[--at] = static_cast<char16_t>(u'0' - rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) digits[--at] = u'-';
  return std::u16string(digits + at, digits + 24);
}

}  // namespace quil
