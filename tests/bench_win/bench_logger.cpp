// Records per second through the Logger: disabled, with the file sink, with both sinks.
// A Windows program run by hand under Wine, with standard output sent to a file or a pipe:
//   wine out/build-win/bin/bench_logger_win.exe > /dev/null
// It logs into a fresh folder under the temporary directory and prints its figures to stderr.
#include <windows.h>

#include <cstdio>
#include <string>

#include "logging/logger.h"
#include "support/message_codes.h"
#include "tests/bench_win/bench_clock.h"
#include "win/gc_memory.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"
#include "win/wide_text.h"

namespace {

void measure(const char* what, int records) {
  const std::u16string name = u"log_NORMAL_setupwinnative_20150302_081530_1425284130250_a.txt";
  LARGE_INTEGER start;
  ::QueryPerformanceCounter(&start);
  for (int i = 0; i < records; ++i)
    quil::log(quil::msg::oldLogFileDeleted + name, quil::kLogInfo, quil::msg::logPruningTag);
  double seconds = secondsSince(start);
  std::fprintf(stderr, "%-22s %9d records in %7.3f s: %12.0f records/s\n", what, records, seconds,
               records / seconds);
}

}  // namespace

int main() {
  quil::win::startMemoryManager();
  quil::win::threads::startMainThread();
  quil::logging::installLogger();
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  std::u16string folder = quil::win::fromWide(temp) + u"quil-bench-logger";
  ::CreateDirectoryW(quil::win::wide(folder), nullptr);
  ::SetCurrentDirectoryW(quil::win::wide(folder));

  quil::win::threads::runHere([] {
    quil::logging::Logger& logger = quil::logging::logger();
    measure("disabled", 2000000);
    logger.configure(true, false);
    measure("file sink", 200000);
    logger.close();
    logger.configure(true, true);
    measure("file and console sinks", 100000);
    logger.close();
  });
  std::fprintf(stderr, "log files left in %ls\n", quil::win::wide(folder));
  return 0;
}
