// General categories from runs of equal category: each entry holds the first code point of a run
// (shifted left by 8) and the run's category in the low byte. The runs cover 0 to U+10FFFF.
#include "support/unicode_category.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quil {
namespace {

#define R(start, cat) \
  (std::uint32_t{start} << 8 | static_cast<std::uint32_t>(GeneralCategory::k##cat))

constexpr std::uint32_t kRuns[] = {
#include "unicode_category_table.inc"
};

#undef R

}  // namespace

GeneralCategory generalCategory(char32_t codePoint) {
  if (codePoint > 0x10FFFF) return GeneralCategory::kCn;
  // The last run starting at or before the code point.
  std::uint32_t key = static_cast<std::uint32_t>(codePoint) << 8 | 0xFF;
  const std::uint32_t* run = std::upper_bound(std::begin(kRuns), std::end(kRuns), key) - 1;
  return static_cast<GeneralCategory>(*run & 0xFF);
}

}  // namespace quil
