// A named source of numeric figures for diagnostic reports (process memory, collector heap):
// each figure has a key, a unit code for `formatValue` and a 64-bit value.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace quil {

class StatisticsSource {
 public:
  // The value of an index the source does not have.
  static constexpr std::int64_t kNoValue = std::numeric_limits<std::int64_t>::min();

  virtual ~StatisticsSource() = default;
  virtual int count() const = 0;
  virtual std::u16string_view sourceName() const = 0;
  // None for an index outside 0 ... count() - 1.
  virtual std::optional<std::u16string_view> key(int index) const = 0;
  virtual std::uint32_t unit(int index) const = 0;
  // `kNoValue` for an index outside 0 ... count() - 1.
  virtual std::int64_t value(int index) const = 0;
};

}  // namespace quil
