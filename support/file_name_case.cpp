// The upper-case runs: each holds the first and last unit of a run, the step between its units
// and the difference each one has to its upper case, modulo 2^16 (the sum wraps to the unit).
#include "support/file_name_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quil {
namespace {

struct UpperCaseRun {
  char16_t first;
  char16_t last;
  char16_t delta;
  std::uint8_t step;
};

#define U(first, last, step, delta) \
  UpperCaseRun { first, last, static_cast<char16_t>(delta), step }

constexpr UpperCaseRun kRuns[] = {
#include "unicode_upper_case_table.inc"
};

#undef U

}  // namespace

char16_t fileNameUpperCase(char16_t unit) {
  // The last run that starts at or before the unit.
  const UpperCaseRun* run =
      std::upper_bound(std::begin(kRuns), std::end(kRuns), unit,
                       [](char16_t u, const UpperCaseRun& r) { return u < r.first; });
  if (run == std::begin(kRuns)) return unit;
  --run;
  if (unit > run->last || (unit - run->first) % run->step != 0) return unit;
  return static_cast<char16_t>(unit + run->delta);
}

int fileNameCompare(std::u16string_view a, std::u16string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    char16_t x = fileNameUpperCase(a[i]);
    char16_t y = fileNameUpperCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::u16string fileNameKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& unit : key) unit = fileNameUpperCase(unit);
  return key;
}

}  // namespace quil
