#include "win/threads/thread_sleep.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/log_target.h"
#include "tests/common/log_recorder.h"

namespace quil::win::threads {
namespace {

TEST(ThreadSleepTest, NegativeSleepIsLoggedAndNothingIsSlept) {
  test::LogRecorder recorder;
  DWORD start = ::GetTickCount();
  sleep(-5);
  sleep(0);
  // The unsigned difference stays right even if the 32-bit tick count wraps between the two
  // readings.
  EXPECT_LT(::GetTickCount() - start, 1000u);
  auto records = recorder.withTag(u"sleep");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, static_cast<std::uint32_t>(kLogError));
  EXPECT_EQ(records[0].message, u"Negative sleep time -5");
  sleep(2);
  EXPECT_EQ(recorder.withTag(u"sleep").size(), 1u);
}

}  // namespace
}  // namespace quil::win::threads
