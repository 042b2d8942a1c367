/*
 * Pauses the calling thread through Windows' Sleep.
 */
#include "win/threads/thread_sleep.h"

#include <windows.h>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/threads/multimedia_timer.h"

namespace quil::win::threads {

void sleep(std::int64_t ms) {
  if (ms < 0) {
    logError(ArgumentError(u"Negative sleep time " + decimalText(ms)), msg::negativeSleepTime,
             u"sleep");
    return;
  }
  if (ms == 0) return;
  // Sleep takes INFINITE as no limit, so 4294967295 ms or more is cut to one less, about 49.7
  // days.
  beginOneMillisecondPeriod();
  ::Sleep(ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms));
}

}  // namespace quil::win::threads
