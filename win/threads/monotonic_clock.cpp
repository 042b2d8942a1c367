#include "win/threads/monotonic_clock.h"

#include <windows.h>

#include <optional>
#include <string>

#include "support/decimal_text.h"
#include "support/duration_format.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/threads/multimedia_timer.h"

namespace quil::win::threads {
namespace {

// Far above what a first reading can give, so the first diff is negative and reaches the branch
// that starts the clock at 1.
constexpr std::int64_t kNeverRead = std::int64_t{1} << 62;
constexpr std::int64_t kCounterRange = std::int64_t{1} << 32;
constexpr std::int64_t kOneHour = 3600000;
constexpr std::int64_t kOneDayLess1 = 86399999;
constexpr std::uint32_t kClockReportMarker = 0x1000;

}  // namespace

MonotonicClock::MonotonicClock(Counter counter) : counter_(std::move(counter)), last_(kNeverRead) {}

std::int64_t MonotonicClock::now() {
  std::optional<std::uint32_t> reportLevel;
  std::uint32_t reading;
  std::int64_t diff;
  std::int64_t result;
  {
    MonitorLock lock(monitor_);
    reading = counter_();
    std::int64_t candidate = offset_ + reading;
    diff = candidate - last_;
    if (diff >= 0) {
      result = candidate;
      if (diff > kOneHour) reportLevel = kLogInfo;
    } else if (last_ == kNeverRead) {
      offset_ = 1 - static_cast<std::int64_t>(reading);
      result = 1;
    } else if (diff >= -kCounterRange + 1 && diff <= -kCounterRange + kOneDayLess1 &&
               last_ - offset_ >= -(kCounterRange / 2) && last_ - offset_ <= kCounterRange - 1) {
      // The counter wrapped less than a day after the last reading.
      offset_ += kCounterRange;
      candidate += kCounterRange;
      diff += kCounterRange;
      result = candidate;
      if (diff > kOneHour) reportLevel = kLogInfo;
    } else {
      // A backward step: reported once per reading it went back from.
      if (last_ != lastReported_) {
        if (diff >= -2) {
          reportLevel = kLogInfo;
        } else if (last_ > nextErrorTime_) {
          reportLevel = kLogError;
          nextErrorTime_ = last_ + kOneHour;
        } else {
          reportLevel = kLogProblem;
        }
        lastReported_ = last_;
      }
      if (diff < -1000) {
        offset_ -= diff;  // time goes on from where it was
        result = last_;
      } else if (diff < -100) {
        offset_ += 1000;
        result = candidate + 1000;
      } else {
        result = last_;  // time stands still until the counter catches up
      }
    }
    last_ = result;
  }
  if (reportLevel) {
    std::u16string text = u"TimeApi.timeGetTime()" + std::u16string(msg::clockIrregularStep) +
                          decimalText(reading) + msg::clockStep + formatDurationCompact(diff);
    log(text, *reportLevel | kClockReportMarker, u"clock");
  }
  return result;
}

std::int64_t MonotonicClock::offset() {
  MonitorLock lock(monitor_);
  return offset_;
}

std::int64_t now() {
  static auto* clock = new MonotonicClock(&millisecondCounter);
  return clock->now();
}

}  // namespace quil::win::threads
