// Unicode general categories of UTF-16 code units and code points, from a table generated at
// build time from the Unicode Character Database.
#pragma once

#include <cstdint>

namespace quil {

enum class GeneralCategory : std::uint8_t {
  kCn,
  kLu,
  kLl,
  kLt,
  kLm,
  kLo,
  kMn,
  kMc,
  kMe,
  kNd,
  kNl,
  kNo,
  kZs,
  kZl,
  kZp,
  kCc,
  kCf,
  kCs,
  kCo,
  kPc,
  kPd,
  kPs,
  kPe,
  kPi,
  kPf,
  kPo,
  kSm,
  kSc,
  kSk,
  kSo,
};

GeneralCategory generalCategory(char32_t codePoint);

inline bool isLetter(char32_t c) {
  GeneralCategory g = generalCategory(c);
  return g >= GeneralCategory::kLu && g <= GeneralCategory::kLo;
}
inline bool isDecimalDigit(char32_t c) { return generalCategory(c) == GeneralCategory::kNd; }

}  // namespace quil
