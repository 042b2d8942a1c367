// The process memory figures (statistics source "windows") of the out-of-memory report.
#pragma once

#include "support/statistics_source.h"

namespace quil::win {

// Figures of GetProcessMemoryInfo for the current process, read at each `value` call; 0 when
// that call fails.
class ProcessMemoryStatistics : public StatisticsSource {
 public:
  int count() const override;
  std::u16string_view sourceName() const override;
  std::optional<std::u16string_view> key(int index) const override;
  std::uint32_t unit(int index) const override;
  std::int64_t value(int index) const override;
};

}  // namespace quil::win
