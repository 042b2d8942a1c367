/*
 * Serves memory figures of the running process by index, driven by one table that holds the key,
 * the unit and the struct member of a figure. The methods that take an index check it against that
 * table and have an answer for one outside it. Each `value` call asks Windows afresh, so two
 * figures read in turn may stem from different moments.
 */
#include "win/process_memory.h"

#include <windows.h>

#include <iterator>

#include "win/process_status.h"

namespace quil::win {
namespace {

constexpr std::uint32_t kUnitCount = 16;
constexpr std::uint32_t kUnitBytes = 96;

// A null `field` stands for the page fault count, whose DWORD type does not fit the member
// pointer; `value` tests for it before using the pointer.
struct Figure {
  const char16_t* key;
  std::uint32_t unit;
  SIZE_T PROCESS_MEMORY_COUNTERS::*field;
};

// PageFaultCount is a DWORD; the rest are sizes.
constexpr Figure kFigures[] = {
    {u"workingSet", kUnitBytes, &PROCESS_MEMORY_COUNTERS::WorkingSetSize},
    {u"pagefaults", kUnitCount, nullptr},
    {u"pagefileUsage", kUnitBytes, &PROCESS_MEMORY_COUNTERS::PagefileUsage},
    {u"paged", kUnitBytes, &PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage},
    // The peak, not the current use.
    {u"nonpaged", kUnitBytes, &PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage},
};
constexpr int kFigureCount = static_cast<int>(std::size(kFigures));

bool inRange(int index) { return index >= 0 && index < kFigureCount; }

}  // namespace

int ProcessMemoryStatistics::count() const { return kFigureCount; }

std::u16string_view ProcessMemoryStatistics::sourceName() const { return u"windows"; }

std::optional<std::u16string_view> ProcessMemoryStatistics::key(int index) const {
  if (!inRange(index)) return std::nullopt;
  return kFigures[index].key;
}

std::uint32_t ProcessMemoryStatistics::unit(int index) const {
  return inRange(index) ? kFigures[index].unit : kUnitBytes;
}

std::int64_t ProcessMemoryStatistics::value(int index) const {
  if (!inRange(index)) return kNoValue;
  PROCESS_MEMORY_COUNTERS counters{};
  // Two DWORDs and eight SIZE_Ts give 8 + 8 * 4 = 40, which holds only where SIZE_T has four
  // bytes; a 64-bit build stops here.
  static_assert(sizeof(counters) == 40);
  if (!psapi::getProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters))) return 0;
  if (!kFigures[index].field) return counters.PageFaultCount;
  return static_cast<std::int64_t>(counters.*kFigures[index].field);
}

}  // namespace quil::win
