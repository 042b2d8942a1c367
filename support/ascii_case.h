// Case of the ASCII letters alone, the same for every user's language: for names whose case the
// systems and formats fold in ASCII (device names, URL schemes, the fixed parts of the names the
// program chooses itself). Folding that follows Windows' rules for file names is not this.
#pragma once

#include <string_view>

namespace quil {

constexpr char16_t asciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

constexpr char16_t asciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// True when the two are equal once their ASCII letters are folded.
constexpr bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// True when `text` starts with `start` once their ASCII letters are folded.
constexpr bool startsWithIgnoringAsciiCase(std::u16string_view text, std::u16string_view start) {
  return text.size() >= start.size() &&
         equalsIgnoringAsciiCase(text.substr(0, start.size()), start);
}

}  // namespace quil
