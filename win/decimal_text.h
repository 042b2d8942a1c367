// Decimal text of a number for messages of the Windows layer.
#pragma once

#include <cstdint>
#include <string>

namespace quil::win {

inline std::u16string decimalText(std::int64_t value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

}  // namespace quil::win
