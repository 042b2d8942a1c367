#include "logging/worker_shutdown.h"

#include <windows.h>

#include <atomic>

#include "logging/collector_statistics.h"
#include "logging/logger.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/value_format.h"
#include "win/process_memory.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"

namespace quil::logging {
namespace {

constexpr DWORD kShutdownDeadlineMs = 30000;
constexpr const char16_t* kTag = msg::crashTag;

std::atomic<bool> gShutdownStarted{false};

void appendFigure(std::u16string& out, const StatisticsSource& source, int index) {
  out += source.key(index).value_or(u"");
  out += u'=';
  out += formatValue(source.value(index), source.unit(index));
}

[[noreturn]] void closeLogsAndExit() {
  try {
    logger().close();
  } catch (...) {
    // The process ends all the same.
  }
  ::ExitProcess(0);
}

}  // namespace

std::u16string memoryReport() {
  win::ProcessMemoryStatistics process;
  CollectorStatistics collector;
  std::u16string report = u"[";
  report += process.sourceName();
  report += u'.';
  appendFigure(report, process, 0);
  report += u" | ";
  report += collector.sourceName();
  for (int i = 0; i < collector.count(); ++i) {
    report += i == 0 ? u": " : u", ";
    appendFigure(report, collector, i);
  }
  report += u']';
  return report;
}

void onUncaughtWorkerException(const Error& error) {
  try {
    logError(error, msg::workerTaskErrorShutsDown, kTag);
  } catch (...) {
  }
  if (gShutdownStarted.exchange(true)) return;
  try {
    if (dynamic_cast<const OutOfMemoryError*>(&error)) log(memoryReport(), kLogInfo, kTag);
  } catch (...) {
  }
  try {
    win::threads::QuilThread shutdown(win::threads::kNormalPriority, msg::shutdownThreadName,
                                      [] { closeLogsAndExit(); });
    shutdown.start();
  } catch (...) {
    // Without a thread of its own the deadline below still ends the process.
  }
  ::Sleep(kShutdownDeadlineMs);
  ::ExitProcess(0);
}

}  // namespace quil::logging
