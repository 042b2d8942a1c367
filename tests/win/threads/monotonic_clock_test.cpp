/*
 * Drives the clock with a counter the test sets by hand, and checks the returned time, the change
 * of the clock's offset and the log report for each reading. Time is the reading plus the offset,
 * so the tables can state all three as plain numbers. The cases cover the start, 32-bit wrap,
 * steps backward and long gaps. A last test runs the process-wide clock against real time.
 */
#include "win/threads/monotonic_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "tests/common/log_recorder.h"
#include "tests/win/threads/thread_test_support.h"

namespace quil::win::threads {
namespace {

// The amount the offset grows by when the 32-bit counter wraps, so that time carries on across the
// wrap.
constexpr std::int64_t kTwo32 = std::int64_t{1} << 32;
constexpr std::uint32_t kMarker = 0x1000;

// One reading of the counter and what the clock must make of it.
struct Step {
  // `result` is the returned time in milliseconds. The offset change is given separately because
  // two steps can return the same time while one of them also moves the offset.
  std::uint32_t reading;
  std::int64_t result;
  std::int64_t offsetChange;              // against the offset before this reading
  std::optional<std::uint32_t> reported;  // severity of the report, none without one
};

struct ClockCase {
  const char* name;
  std::vector<Step> steps;
};

const std::optional<std::uint32_t> kNone;

TEST(MonotonicClockTest, ReportsNameTheReadingAndTheStepAsACompactDuration) {
  test::startThreadModel();
  test::LogRecorder recorder;
  std::uint32_t counter = 100000;
  // The lambda refers to `counter`, so assigning the variable sets the next reading.
  MonotonicClock clock([&] { return counter; });
  clock.now();
  counter = 95000;
  clock.now();
  counter = 4000000 + 100000;
  clock.now();
  auto reports = recorder.withTag(u"clock");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].message, (std::u16string(u"TimeApi.timeGetTime()") +
                                 msg::clockIrregularStep + u"95000" + msg::clockStep + u"-5 s"));
  EXPECT_EQ(reports[0].level, kLogError | kMarker);
  // The step is measured from the last reading, not from the highest: 4100000 - 95000 = 4005000
  // ms, which is 1 hour, 6 minutes and 45 seconds.
  EXPECT_EQ(reports[1].message,
            (std::u16string(u"TimeApi.timeGetTime()") + msg::clockIrregularStep + u"4100000" +
             msg::clockStep + u"1:06:45"));
  EXPECT_EQ(reports[1].level, kLogInfo | kMarker);
}

TEST(MonotonicClockTest, ReadingsWrapsAndStepsGiveTheExpectedTimes) {
  test::startThreadModel();
  // The wrap from 4294967290 to 5 is 6 + 5 = 11 ms, so time 1 becomes 12. Going back 500 ms from
  // 101000 must yield 1001 + 500 = 1501, and the offset grows by 1000: 500 to cancel the step and
  // 500 to advance. The readings 1900000 and 3600000 split a long stretch into gaps under an hour,
  // which would otherwise be reported themselves. The two day-long wraps span 86400006 and
  // 86399999 ms, either side of 86400000.
  const ClockCase cases[] = {
      {"first call is 1, then the counter's pace",
       {{5000, 1, -4999, kNone}, {5010, 11, 0, kNone}, {5010, 11, 0, kNone}}},
      {"a first reading of 0 is still 1", {{0, 1, 1, kNone}, {1, 2, 0, kNone}}},
      {"wrap from 4,294,967,290 to 5 advances by 11",
       {{4294967290u, 1, 1 - 4294967290LL, kNone}, {5, 12, kTwo32, kNone}, {6, 13, 0, kNone}}},
      {"a step back of 50 ms: time stands still until the counter catches up",
       {{100000, 1, -99999, kNone},
        {100400, 401, 0, kNone},
        {100350, 401, 0, kLogError},
        {100380, 401, 0, kNone},
        {100401, 402, 0, kNone}}},
      {"a step back of 500 ms advances by 500 ms",
       {{100000, 1, -99999, kNone}, {101000, 1001, 0, kNone}, {100500, 1501, 1000, kLogError}}},
      {"a step back of 5 s leaves the time and shifts the offset by 5 s",
       {{100000, 1, -99999, kNone},
        {110000, 10001, 0, kNone},
        {105000, 10001, 5000, kLogError},
        {105010, 10011, 0, kNone}}},
      {"steps of up to 2 ms back are reported at INFO",
       {{7, 1, -6, kNone}, {20, 14, 0, kNone}, {18, 14, 0, kLogInfo}}},
      {"a step back is reported once per reading it went back from",
       {{100000, 1, -99999, kNone},
        {100500, 501, 0, kNone},
        {100450, 501, 0, kLogError},
        {100460, 501, 0, kNone},
        {100505, 506, 0, kNone},
        {100455, 506, 0, kLogProblem}}},
      {"within an hour of an ERROR report, steps are PROBLEMs; after it ERRORs again",
       {{100000, 1, -99999, kNone},
        {100300, 301, 0, kNone},
        {100100, 1101, 1000, kLogError},
        {1900000, 1801001, 0, kNone},
        {3600000, 3501001, 0, kNone},
        {3599950, 3501001, 0, kLogProblem},
        {3700000, 3601001, 0, kNone},
        {3699950, 3601001, 0, kLogError}}},
      {"more than an hour forward is reported at INFO",
       {{10, 1, -9, kNone}, {3600010, 3600001, 0, kNone}, {7200011, 7200002, 0, kLogInfo}}},
      {"a wrap more than a day after the last reading is a backward step",
       {{4294967290u, 1, 1 - 4294967290LL, kNone},
        {86400000, 1, 4294967290LL - 86400000, kLogError},
        {86400010, 11, 0, kNone}}},
      {"a wrap just under a day after the last reading is still a wrap",
       {{4294967290u, 1, 1 - 4294967290LL, kNone}, {86399993, 86400000, kTwo32, kLogInfo}}},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogRecorder recorder;
    std::uint32_t counter = 0;
    // A new clock for each case starts with offset 0, so a first reading of 5000 that returns 1
    // changes the offset by -4999.
    MonotonicClock clock([&] { return counter; });
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("reading " + std::to_string(step.reading) + " (step " + std::to_string(i) + ")");
      std::int64_t offsetBefore = clock.offset();
      counter = step.reading;
      // Drops the reports of earlier readings, so what is found below belongs to this one.
      recorder.clear();
      EXPECT_EQ(clock.now(), step.result);
      EXPECT_EQ(clock.offset() - offsetBefore, step.offsetChange);
      auto reports = recorder.withTag(u"clock");
      if (!step.reported) {
        EXPECT_TRUE(reports.empty());
        continue;
      }
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].level, *step.reported | kMarker);
      // Only the start of the message is compared, up to the label of the step. The duration text
      // after it is checked in the test of the reports.
      std::u16string start = (std::u16string(u"TimeApi.timeGetTime()") + msg::clockIrregularStep) +
                             decimalText(step.reading) + msg::clockStep;
      EXPECT_EQ(reports[0].message.substr(0, start.size()), start);
    }
  }
}

TEST(MonotonicClockTest, TheProcessClockNeverGoesBackAndFollowsTheCounter) {
  test::startThreadModel();
  std::int64_t first = now();
  EXPECT_GE(first, 1);
  std::int64_t previous = first;
  for (int i = 0; i < 1000; ++i) {
    std::int64_t t = now();
    // Equal times are allowed, because many calls fit into one tick of the counter.
    ASSERT_GE(t, previous);
    previous = t;
  }
  ::Sleep(50);
  std::int64_t later = now();
  // The lower bound is below the 50 ms slept to leave room for a coarse counter, and the upper one
  // is wide enough for a busy machine.
  EXPECT_GE(later - first, 40);
  EXPECT_LT(later - first, 10000);
}

}  // namespace
}  // namespace quil::win::threads
