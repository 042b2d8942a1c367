#include "win/process_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quil::win {
namespace {

TEST(ProcessMemoryTest, FiguresHaveTheirKeysUnitsAndLiveValues) {
  ProcessMemoryStatistics stats;
  EXPECT_EQ(stats.count(), 5);
  EXPECT_EQ(stats.sourceName(), u"windows");
  const struct {
    const char16_t* key;
    std::uint32_t unit;
    bool positive;
  } figures[] = {{u"workingSet", 96, true},
                 {u"pagefaults", 16, false},  // Wine counts none
                 {u"pagefileUsage", 96, true},
                 {u"paged", 96, false},
                 {u"nonpaged", 96, false}};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(stats.key(i).has_value()) << i;
    EXPECT_EQ(*stats.key(i), figures[i].key);
    EXPECT_EQ(stats.unit(i), figures[i].unit) << i;
    EXPECT_GE(stats.value(i), 0) << i;
    if (figures[i].positive) {
      EXPECT_GT(stats.value(i), 0) << i;
    }
  }
  EXPECT_GT(stats.value(0), 100000) << "a working set of some size";
}

TEST(ProcessMemoryTest, IndexesOutsideTheFiguresHaveNoValue) {
  ProcessMemoryStatistics stats;
  for (int i : {5, -1, 100}) {
    EXPECT_FALSE(stats.key(i).has_value()) << i;
    EXPECT_EQ(stats.value(i), StatisticsSource::kNoValue) << i;
  }
}

TEST(ProcessMemoryTest, TheWorkingSetGrowsWithTouchedMemory) {
  ProcessMemoryStatistics stats;
  std::int64_t before = stats.value(0);
  std::vector<char> block(16 * 1024 * 1024, 1);  // filling touches every page
  EXPECT_GT(stats.value(0), before + std::int64_t{8} * 1024 * 1024);
  EXPECT_EQ(block.back(), 1);
}

}  // namespace
}  // namespace quil::win
