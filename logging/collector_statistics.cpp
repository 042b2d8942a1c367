/*
 * Serves the garbage collector's counters as indexed figures and keeps a 64-bit total of allocated
 * bytes beside the collector's narrower one. Each reading, whether from a caller or from the
 * collection callback, is folded into one shared atomic count. trackCollectorTotals has to run for
 * collections to add readings of their own.
 */
#include "logging/collector_statistics.h"

#include <atomic>
#include <iterator>

#include "support/value_format.h"

#define GC_NO_THREAD_REDIRECTS
#include "gc.h"

namespace quil::logging {
namespace {

// The values index kKeys, so both lists must keep the same order.
enum Figure { kFreeBytes, kHeapSize, kBytesSinceGc, kTotalBytes, kGcNo };
constexpr const char16_t* kKeys[] = {u"free_bytes", u"heap_size", u"bytes_since_gc", u"total_bytes",
                                     u"gc_no"};
constexpr int kFigureCount = static_cast<int>(std::size(kKeys));

std::atomic<std::uint64_t> gTotalBytes{0};

bool inRange(int index) { return index >= 0 && index < kFigureCount; }

void GC_CALLBACK onCollectionEvent(GC_EventType event) {
  if (event == GC_EVENT_START) collectorTotalBytes();
}

}  // namespace

std::uint64_t unwrapCounter(std::uint64_t previous, std::uint32_t reading) {
  // Puts the reading under the upper half of the old count; a smaller result means the counter
  // wrapped. From 0x1FFFFFFF0 a reading of 0x10 first gives 0x100000010, then 0x200000010. Only
  // one wrap between two readings can be noticed.
  std::uint64_t next = (previous & ~std::uint64_t{0xFFFFFFFF}) | reading;
  if (next < previous) next += std::uint64_t{1} << 32;
  return next;
}

std::uint64_t collectorTotalBytes() {
  auto reading = static_cast<std::uint32_t>(GC_get_total_bytes());
  std::uint64_t previous = gTotalBytes.load();
  std::uint64_t next = unwrapCounter(previous, reading);
  // A failed exchange loads the stored count into previous, so next is worked out again from it.
  while (!gTotalBytes.compare_exchange_weak(previous, next))
    next = unwrapCounter(previous, reading);
  return next;
}

void trackCollectorTotals() {
  collectorTotalBytes();
  GC_set_on_collection_event(onCollectionEvent);
}

int CollectorStatistics::count() const { return kFigureCount; }

std::u16string_view CollectorStatistics::sourceName() const { return u"boehm"; }

std::optional<std::u16string_view> CollectorStatistics::key(int index) const {
  if (!inRange(index)) return std::nullopt;
  return kKeys[index];
}

std::uint32_t CollectorStatistics::unit(int index) const {
  return index == kGcNo ? kUnitCount : kUnitBytes;
}

// Each figure is read live, so those of one report may stem from slightly different moments.
std::int64_t CollectorStatistics::value(int index) const {
  switch (index) {
    case kFreeBytes:
      return static_cast<std::int64_t>(GC_get_free_bytes());
    case kHeapSize:
      return static_cast<std::int64_t>(GC_get_heap_size());
    case kBytesSinceGc:
      return static_cast<std::int64_t>(GC_get_bytes_since_gc());
    case kTotalBytes:
      return static_cast<std::int64_t>(collectorTotalBytes());
    case kGcNo:
      return static_cast<std::int64_t>(GC_get_gc_no());
    default:
      return kNoValue;
  }
}

}  // namespace quil::logging
