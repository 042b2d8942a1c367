/*
 * Flushes files on a background thread, started at the first request, so that callers need not
 * wait for the disk. Both sides meet in a shared `State` under its monitor, which also keeps the
 * first failure until `finish` or `takeFailure` collects it. If the thread cannot be started, each
 * request flushes on its caller's thread.
 */
#include "logging/log_file_flusher.h"

#include <windows.h>

#include <utility>

#include "win/threads/monitor.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"

namespace quil::logging {

struct LogFileFlusher::State {
  win::threads::Monitor monitor{u"logflush"};
  Flush flush = nullptr;
  // Guarded by `monitor`.
  void* handle = nullptr;   // of the flush asked for
  bool pending = false;     // a flush is asked for and not yet begun
  bool busy = false;        // a flush is under way
  bool started = false;     // the thread was started, or could not be
  bool threadless = false;  // it could not: flushes are done by the caller
  bool stopping = false;
  std::uint32_t failure = 0;

  void recordFailure(std::uint32_t error) {
    // Zero means no failure, so a failed flush without an error code is stored as
    // `ERROR_GEN_FAILURE`.
    if (failure == 0) failure = error != 0 ? error : ERROR_GEN_FAILURE;
  }
};

void LogFileFlusher::serve(const std::shared_ptr<State>& state) {
  State& s = *state;
  win::threads::MonitorLock lock(s.monitor);
  for (;;) {
    while (!s.pending && !s.stopping) s.monitor.wait();
    // Reached with nothing pending only when stopping, so a flush already asked for is still done.
    if (!s.pending) return;
    void* handle = s.handle;
    s.pending = false;
    s.busy = true;
    // Released during the flush so `request` does not block. As `pending` is already cleared, a
    // request made meanwhile earns another round.
    s.monitor.exit();
    std::uint32_t error = 0;
    bool flushed = s.flush(handle, error);
    s.monitor.enter();
    s.busy = false;
    if (!flushed) s.recordFailure(error);
    s.monitor.notifyAll();
  }
}

bool LogFileFlusher::flushFileBuffers(void* handle, std::uint32_t& error) {
  if (::FlushFileBuffers(handle)) return true;
  error = ::GetLastError();
  return false;
}

LogFileFlusher::LogFileFlusher(Flush flush) : state_(std::make_shared<State>()) {
  state_->flush = flush != nullptr ? flush : &flushFileBuffers;
}

LogFileFlusher::~LogFileFlusher() {
  try {
    win::threads::MonitorLock lock(state_->monitor);
    state_->stopping = true;
    state_->monitor.notifyAll();
  } catch (...) {
    // The thread then waits on; the process ends it.
  }
}

void LogFileFlusher::request(void* handle) {
  State& s = *state_;
  {
    win::threads::MonitorLock lock(s.monitor);
    if (!s.started) {
      s.started = true;
      try {
        // The thread's own reference keeps the state alive after the flusher is destroyed, as the
        // destructor does not wait.
        std::shared_ptr<State> shared = state_;
        win::threads::QuilThread thread(win::threads::kNormalPriority, u"logflush",
                                        [shared] { serve(shared); });
        thread.start();
      } catch (...) {
        s.threadless = true;
      }
    }
    if (!s.threadless) {
      s.handle = handle;
      // Requests made before the thread wakes merge into one flush, of the latest handle.
      s.pending = true;
      s.monitor.notifyAll();
      return;
    }
  }
  std::uint32_t error = 0;
  if (!s.flush(handle, error)) {
    win::threads::MonitorLock lock(s.monitor);
    s.recordFailure(error);
  }
}

std::uint32_t LogFileFlusher::finish() {
  State& s = *state_;
  win::threads::MonitorLock lock(s.monitor);
  while (s.pending || s.busy) s.monitor.wait();
  return std::exchange(s.failure, 0);
}

std::uint32_t LogFileFlusher::takeFailure() {
  State& s = *state_;
  win::threads::MonitorLock lock(s.monitor);
  return std::exchange(s.failure, 0);
}

}  // namespace quil::logging
