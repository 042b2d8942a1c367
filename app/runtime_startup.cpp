#include "app/runtime_startup.h"

#include <windows.h>

#include "logging/crash_handler.h"
#include "logging/logger.h"
#include "support/errors.h"
#include "win/call_stack.h"
#include "win/gc_memory.h"
#include "win/process_status.h"
#include "win/system_info.h"
#include "win/system_library.h"
#include "win/threads/thread_record.h"

namespace quil::app {

void startRuntime() {
  // Before anything loads a library: none is ever taken from the folder the installer was
  // started from (a downloads folder) or from the current folder.
  win::restrictLibrarySearch();
  win::startMemoryManager();
  // Every error made from now on carries the call stack where it was made.
  setStackCapturer(&win::captureCallStack);
  win::threads::startMainThread();
  logging::installLogger();
  // An error escaping a worker's task ends the run in order, also without the crash handler.
  logging::connectUncaughtWorkerHandling();
  // The rich edit library of the licence dialog is loaded by the dialog itself: a run that shows
  // no dialog (every silent run) does without its start-up cost.
  win::initSystemInfo();
  win::psapi::findFunctions();
  // Logging is not configured yet: the system summary above and this header only take their
  // sequence numbers, so a log's first record shows how many records came before it.
  logging::logger().writeHeader();
}

}  // namespace quil::app
