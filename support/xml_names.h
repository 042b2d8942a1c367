// The character classes of XML names, shared by the reader, the writer and `isValidName`.
#pragma once

#include "support/unicode_category.h"

namespace quil {

// A letter (Lu, Ll, Lt, Lm, Lo), "_" or ":".
inline bool isXmlNameStart(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  }
  return isLetter(c);
}

// A name start, a mark (Mn, Mc, Me), a decimal digit (Nd), a letter number (Nl), "-" or ".".
inline bool isXmlNameChar(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '-' || c == '.';
  }
  switch (generalCategory(c)) {
    case GeneralCategory::kLu:
    case GeneralCategory::kLl:
    case GeneralCategory::kLt:
    case GeneralCategory::kLm:
    case GeneralCategory::kLo:
    case GeneralCategory::kMn:
    case GeneralCategory::kMc:
    case GeneralCategory::kMe:
    case GeneralCategory::kNd:
    case GeneralCategory::kNl:
      return true;
    default:
      return false;
  }
}

inline bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline char32_t combineSurrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

}  // namespace quil
