// Thread records: the program's own view of its operating-system threads, with names,
// priorities and a daemon flag, the thread table guarded by the "threadstate" monitor, and the
// start-up of the main thread's record.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "win/threads/monitor.h"

namespace quil::win::threads {

namespace detail {
struct QuilThreadState;
}

constexpr int kMinPriority = 1;
constexpr int kNormalPriority = 5;
constexpr int kMaxPriority = 10;

struct ThreadRecord {
  std::u16string name;
  int priority = kNormalPriority;
  bool daemon = false;
  bool started = false;
  int tableIndex = -1;        // slot in the thread table, -1 when not in it
  void* handle = nullptr;     // Win32 thread handle, owned
  void* wakeEvent = nullptr;  // auto-reset event the thread blocks on in monitors, owned
  std::uint32_t osThreadId = 0;
  int monitorsHeld = 0;       // monitors owned, re-entries not counted
  std::function<void()> run;  // the code of a started thread

  // Told when the thread has ended.
  Monitor joinMonitor{u"join"};
  bool ended = false;

  // The task the thread runs now, set by the worker loop and `runHere`.
  std::shared_ptr<detail::QuilThreadState> quilThread;

  // Queue membership inside one monitor; guarded by that monitor's queue lock.
  ThreadRecord* queueNext = nullptr;
  int queueState = 0;
};

// Makes the main thread's record ("Main", priority 5, not daemon) in slot 0 of the thread table
// and sets the millisecond timer's resolution to 1 ms. Once, on the main thread, before anything
// else; later calls do nothing. Failures are fatal start-up errors.
void startMainThread();

// The record of the calling thread. A thread unknown to the model gets a "Floating thread"
// record (a daemon) on its first call.
ThreadRecord* currentThread();

// A new, not yet started record: "Thread-" + n, priority 5, the daemon flag of the calling thread.
std::shared_ptr<ThreadRecord> newThread(std::function<void()> run);

// Starts the Windows thread of a record. IllegalStateError "Attempt to start thread twice" when
// it was started before, or "Cannot start new thread" with the system's text.
void start(const std::shared_ptr<ThreadRecord>& thread);

// Priority 1 ... 10 (ArgumentError otherwise), applied to the Windows thread when it has one.
void setPriority(ThreadRecord& thread, int priority);

// Waits until a started thread has ended or `ms` passed (0: no limit); true when it has ended.
bool join(ThreadRecord& thread, std::int64_t ms = 0);

// The thread table's size and number of live records, for diagnostics.
struct ThreadTableCounts {
  int slots = 0;
  int live = 0;
};
ThreadTableCounts threadTableCounts();

// The monitor named "threadstate" that guards the thread table and the records' priorities.
Monitor& threadStateMonitor();

// What happens when an error escapes the code of a started thread. The default ends the process
// with exit code 127; the crash handling installs its own. Called inside the thread that failed.
using ThreadFailureHandler = void (*)(std::exception_ptr error);
void setThreadFailureHandler(ThreadFailureHandler handler);

}  // namespace quil::win::threads
