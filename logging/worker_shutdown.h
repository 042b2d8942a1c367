// The orderly end of the process after an error escaped a worker's task: the error is logged, the
// logs are closed on a thread of their own and the process ends with exit code 0, at the latest
// 30 seconds later.
#pragma once

#include <string>

#include "support/errors.h"

namespace quil::logging {

// Called by the thread layer, on the failing thread, after it logged the error. Only the first
// error starts the shutdown; for later ones this returns at once.
void onUncaughtWorkerException(const Error& error);

// "[windows.workingSet=… | boehm: free_bytes=…, heap_size=…, bytes_since_gc=…, total_bytes=…,
// gc_no=…]": the memory figures logged when the error was the out-of-memory error.
std::u16string memoryReport();

}  // namespace quil::logging
