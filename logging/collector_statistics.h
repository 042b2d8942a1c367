// The collector's figures (statistics source "boehm") for the out-of-memory report.
#pragma once

#include <cstdint>

#include "support/statistics_source.h"

namespace quil::logging {

// free_bytes, heap_size, bytes_since_gc, total_bytes, gc_no; read at each `value` call.
class CollectorStatistics : public StatisticsSource {
 public:
  int count() const override;
  std::u16string_view sourceName() const override;
  std::optional<std::u16string_view> key(int index) const override;
  std::uint32_t unit(int index) const override;
  std::int64_t value(int index) const override;
};

// The bytes allocated since the start as a 64-bit count: the collector's own counter has 32 bits
// and wraps, which each reading (and, once tracked, each collection) carries over.
std::uint64_t collectorTotalBytes();
// Reads the total at the start of every collection, so that no wrap goes unseen.
void trackCollectorTotals();

// Folds a new reading of a wrapping 32-bit counter into the 64-bit count `previous`.
std::uint64_t unwrapCounter(std::uint64_t previous, std::uint32_t reading);

}  // namespace quil::logging
