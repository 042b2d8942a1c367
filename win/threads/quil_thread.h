// `QuilThread`: a named task run on a pool of reusable worker threads (one pool per priority),
// or on the calling thread with `runHere`; and the names and context labels that log records
// carry for the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "support/errors.h"
#include "win/threads/monitor.h"

namespace quil::win::threads {

struct ThreadRecord;

namespace detail {
// The shared state of one task; the worker running it keeps it alive.
struct QuilThreadState {
  std::u16string name;
  std::u16string label;
  int priority = 5;
  int state = 0;  // 0 not started, 1 running, 2 finished; guarded by `monitor`
  std::function<void()> task;
  Monitor monitor{u"quilthread"};
};
}  // namespace detail

class QuilThread {
 public:
  enum State { kNotStarted = 0, kRunning = 1, kFinished = 2 };

  // Named prefix + "-" + a process-wide sequence number starting at 1. The context label is the
  // creating task's, else the creating thread's name cut before its first space. A priority
  // outside 1 ... 10 is an ArgumentError.
  QuilThread(int priority, std::u16string_view prefix, std::function<void()> task);

  // Runs the task on a worker of the pool of its priority; IllegalStateError when started before.
  void start();
  // Waits until the task finished or `ms` passed (0: no limit); true when it finished.
  bool join(std::int64_t ms = 0) const;

  const std::u16string& name() const { return state_->name; }
  const std::u16string& contextLabel() const { return state_->label; }
  int priority() const { return state_->priority; }
  State state() const;

 private:
  friend void runHere(const std::function<void()>& task);
  std::shared_ptr<detail::QuilThreadState> state_;
};

// Runs the task on the calling thread as a `QuilThread` named after the thread ("Main-1" for the
// main thread's first); a thread that already runs one just runs the task.
void runHere(const std::function<void()>& task);

// The name of the task the calling thread runs, else the name of its thread record.
std::u16string currentName();
// The context label of the task the calling thread runs, else "defbr".
std::u16string currentLabel();

// What happens to an error that escaped a task, after it was logged at ERROR. The default
// treats it as a thread failure (see `setThreadFailureHandler`); the crash handling installs
// the orderly shutdown.
using UncaughtTaskHandler = void (*)(const Error& error);
void setUncaughtTaskHandler(UncaughtTaskHandler handler);

// The state of the worker pool of one priority, for diagnostics.
struct WorkerPoolCounts {
  int workers = 0;  // live workers
  int idle = 0;
  int created = 0;  // workers made since the start
  int busy = 0;
};
WorkerPoolCounts workerPoolCounts(int priority);

// The thread record registered for an operating-system thread id by a worker or `runHere`, or
// null.
ThreadRecord* registeredThread(std::uint32_t osThreadId);

}  // namespace quil::win::threads
