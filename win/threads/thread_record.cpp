/*
 * Keeps a table of records for the main thread and the threads started here, and finds the calling
 * thread's record through a thread-local slot. start enters the record, creates the Windows thread
 * and gives it a shared reference; threadBody registers with the collector, runs the code, takes
 * the record out of the table and wakes the joiners. The threadstate monitor guards table, handles
 * and priorities, while each record's join monitor guards its ended flag. A thread that came about
 * in another way gets a floating record, which is not entered in the table.
 */
#include "win/threads/thread_record.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/text_codecs.h"
#include "win/system_error.h"

// Threads register with the collector themselves; CreateThread is not redirected to it.
#define GC_NO_THREAD_REDIRECTS
#include "gc.h"
#include "support/message_codes.h"

namespace quil::win::threads {
namespace {

constexpr std::size_t kInitialTableSlots = 10;

// Initialised at compile time, so a static initialiser in another file can already lock it.
constinit Monitor gThreadState{u"threadstate"};
std::atomic<bool> gMainStarted{false};
std::atomic<int> gNextThreadNumber{0};

DWORD tlsSlot() {
  static const DWORD slot = [] {
    DWORD s = ::TlsAlloc();
    if (s == TLS_OUT_OF_INDEXES) throw IllegalStateError(u"Allocating the thread slot");
    return s;
  }();
  return slot;
}

// The live records; slot 0 is the main thread's. Guarded by "threadstate"; never destroyed,
// since threads may still end while the process exits.
struct ThreadTable {
  std::vector<ThreadRecord*> slots = std::vector<ThreadRecord*>(kInitialTableSlots, nullptr);
  std::size_t lastTaken = 0;

  // The first free slot after the last one taken, circularly; a full table doubles.
  void insert(ThreadRecord* thread) {
    std::size_t size = slots.size();
    // The search begins after the last slot taken, so slot 0 stays free for the main thread until
    // the search comes round to it. With all 10 slots taken it ends where it began, the table
    // grows to 20 and the record gets slot 10.
    std::size_t index = (lastTaken + 1) % size;
    std::size_t first = index;
    while (slots[index] != nullptr) {
      index = (index + 1) % size;
      if (index == first) {
        slots.resize(size * 2, nullptr);
        index = size;
        break;
      }
    }
    slots[index] = thread;
    thread->tableIndex = static_cast<int>(index);
    lastTaken = index;
  }

  bool remove(ThreadRecord* thread) {
    int index = thread->tableIndex;
    // A record outside the table has index -1, and the slot must hold this very record, so a stale
    // index cannot clear another thread's entry.
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size() || slots[index] != thread) {
      return false;
    }
    slots[index] = nullptr;
    thread->tableIndex = -1;
    return true;
  }

  bool hasOtherNonDaemon(const ThreadRecord* thread) const {
    for (const ThreadRecord* t : slots) {
      if (t && t != thread && !t->daemon) return true;
    }
    return false;
  }
};

ThreadTable& table() {
  static auto* instance = new ThreadTable();
  return *instance;
}

void* createWakeEvent() { return ::CreateEventW(nullptr, FALSE, FALSE, nullptr); }

ThreadRecord* makeFloatingRecord() {
  auto* record = new ThreadRecord();
  record->name = u"Floating thread";
  // newThread copies this flag, so a thread made by a floating one is a daemon too and does not
  // keep the process running.
  record->daemon = true;
  record->started = true;
  record->osThreadId = ::GetCurrentThreadId();
  record->wakeEvent = createWakeEvent();
  if (!record->wakeEvent) {
    DWORD code = ::GetLastError();
    delete record;
    throw win::windowsError(code);
  }
  ::TlsSetValue(tlsSlot(), record);
  return record;
}

void logThreadFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const Error& e) {
    logError(e, msg::threadCodeError, u"thread");
  } catch (const std::exception& e) {
    logError(decodeUtf8(std::string_view(e.what())), msg::threadCodeError, u"thread");
  } catch (...) {
    logError(u"unknown failure", msg::threadCodeError, u"thread");
  }
}

void exitAfterThreadFailure(std::exception_ptr error) {
  // An error while logging is swallowed so that the process still ends with code 127.
  try {
    logThreadFailure(std::move(error));
  } catch (...) {
  }
  ::ExitProcess(127);
}

std::atomic<ThreadFailureHandler> gFailureHandler{exitAfterThreadFailure};

// Collector registration needs the collector running and explicit registration allowed; the
// program's start-up does both, a test program on the first start of a thread.
void allowCollectorThreads() {
  static const bool allowed = [] {
    if (!GC_is_init_called()) GC_INIT();
    GC_allow_register_threads();
    return true;
  }();
  (void)allowed;
}

// Takes the record out of the table; the process ends when the last non-daemon thread ends.
void endThread(ThreadRecord* self) {
  {
    MonitorLock lock(gThreadState);
    if (!table().remove(self)) {
      logError(AssertionError(u"Thread not found in the thread table: " + self->name),
               msg::threadTableOutOfOrder, u"thread");
    } else if (!self->daemon && !table().hasOtherNonDaemon(self)) {
      ::ExitProcess(0);
    }
    // setPriority uses the handle under the same monitor, so it finds either an open handle or
    // null, not a closed one.
    if (self->handle) ::CloseHandle(self->handle);
    self->handle = nullptr;
  }
  MonitorLock join(self->joinMonitor);
  // From here on a joiner may drop its reference; the holder in threadBody keeps the record alive
  // until that function is done with it.
  self->ended = true;
  self->joinMonitor.notifyAll();
}

DWORD WINAPI threadBody(void* parameter) {
  auto* holder = static_cast<std::shared_ptr<ThreadRecord>*>(parameter);
  // The shared_ptr was allocated by start and now belongs to this thread. The record goes into the
  // slot before the first monitor is used; until then currentThread would make a floating record
  // for this thread.
  ThreadRecord* self = holder->get();
  ::TlsSetValue(tlsSlot(), self);
  GC_stack_base base;
  bool registered =
      GC_get_stack_base(&base) == GC_SUCCESS && GC_register_my_thread(&base) == GC_SUCCESS;
  try {
    // Waits until `start` has finished with the record.
    { MonitorLock lock(gThreadState); }
    std::function<void()> run = std::move(self->run);
    self->run = nullptr;
    run();
  } catch (...) {
    // If the handler returns, the thread still goes through endThread, so its joiners wake.
    gFailureHandler.load()(std::current_exception());
  }
  // The wake event is closed only after endThread, because taking a monitor there may block on it.
  try {
    endThread(self);
  } catch (...) {
    gFailureHandler.load()(std::current_exception());
  }
  ::CloseHandle(self->wakeEvent);
  self->wakeEvent = nullptr;
  ::TlsSetValue(tlsSlot(), nullptr);
  // This may free the record, so the slot is cleared first; currentThread must not find it
  // afterwards.
  delete holder;
  if (registered) GC_unregister_my_thread();
  return 0;
}

int windowsPriority(int priority) {
  if (priority <= 1) return THREAD_PRIORITY_LOWEST;
  if (priority <= 4) return THREAD_PRIORITY_BELOW_NORMAL;
  if (priority == 5) return THREAD_PRIORITY_NORMAL;
  if (priority <= 9) return THREAD_PRIORITY_ABOVE_NORMAL;
  return THREAD_PRIORITY_HIGHEST;
}

}  // namespace

Monitor& threadStateMonitor() { return gThreadState; }

void startMainThread() {
  if (gMainStarted.exchange(true)) return;
  auto* record = new ThreadRecord();
  record->name = u"Main";
  record->priority = kNormalPriority;
  record->daemon = false;
  record->started = true;
  record->osThreadId = ::GetCurrentThreadId();
  record->wakeEvent = createWakeEvent();
  if (!record->wakeEvent) throw IllegalStateError(u"Creating main-thread semaphore");
  // GetCurrentThread returns a pseudo handle that means whichever thread uses it. Stored as it is,
  // it would make setPriority on another thread change that thread instead of the main one, so a
  // real handle is made.
  HANDLE process = ::GetCurrentProcess();
  if (!::DuplicateHandle(process, ::GetCurrentThread(), process, &record->handle, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    throw IllegalStateError(u"Getting main-thread handle");
  }
  ::TlsSetValue(tlsSlot(), record);
  {
    MonitorLock lock(gThreadState);
    ThreadTable& t = table();
    if (t.slots[0] != nullptr) t.insert(t.slots[0]);  // not expected: slot 0 is the main thread's
    t.slots[0] = record;
    record->tableIndex = 0;
    t.lastTaken = 0;
  }
  // The 1 ms timer resolution begins with the first reading of the clock or the first sleep.
}

ThreadRecord* currentThread() {
  // TlsGetValue clears the last error; callers may be between a failing call and its report.
  DWORD lastError = ::GetLastError();
  auto* record = static_cast<ThreadRecord*>(::TlsGetValue(tlsSlot()));
  if (!record) record = makeFloatingRecord();
  ::SetLastError(lastError);
  return record;
}

std::shared_ptr<ThreadRecord> newThread(std::function<void()> run) {
  auto record = std::make_shared<ThreadRecord>();
  record->name = u"Thread-" + decimalText(gNextThreadNumber.fetch_add(1));
  record->priority = kNormalPriority;
  record->daemon = currentThread()->daemon;
  record->run = std::move(run);
  return record;
}

void start(const std::shared_ptr<ThreadRecord>& thread) {
  allowCollectorThreads();
  // Held until the return: threadBody waits for this monitor before it runs the code, so the
  // handle, the id and the priority are in place by then.
  MonitorLock lock(gThreadState);
  if (thread->started) throw IllegalStateError(u"Attempt to start thread twice");
  thread->started = true;
  table().insert(thread.get());
  // Takes the record back to its state before the call, so it can be started again, and then
  // throws; nothing after a call to it runs.
  auto fail = [&](DWORD code) {
    table().remove(thread.get());
    if (thread->wakeEvent) ::CloseHandle(thread->wakeEvent);
    thread->wakeEvent = nullptr;
    thread->started = false;
    throw IllegalStateError(u"Cannot start new thread " +
                            windowsErrorMessage(code, win::systemMessage(code)));
  };
  thread->wakeEvent = createWakeEvent();
  if (!thread->wakeEvent) fail(::GetLastError());
  // The new thread gets its own reference, so the caller may drop the record at once. threadBody
  // deletes the holder; only when CreateThread fails is that left to this function.
  auto* holder = new std::shared_ptr<ThreadRecord>(thread);
  DWORD id = 0;
  HANDLE handle = ::CreateThread(nullptr, 0, threadBody, holder, 0, &id);
  if (!handle) {
    DWORD code = ::GetLastError();
    delete holder;
    fail(code);
  }
  thread->handle = handle;
  thread->osThreadId = id;
  setPriority(*thread, thread->priority);
}

void setPriority(ThreadRecord& thread, int priority) {
  if (priority < kMinPriority || priority > kMaxPriority) {
    throw ArgumentError(u"Thread priority out of range 1 to 10: " + decimalText(priority));
  }
  MonitorLock lock(gThreadState);
  // Without a handle the value is only stored: start applies it once the thread exists, and for a
  // floating record the Windows priority stays as it was.
  thread.priority = priority;
  if (thread.handle && !::SetThreadPriority(thread.handle, windowsPriority(priority))) {
    win::throwLastWindowsError();
  }
}

bool join(ThreadRecord& thread, std::int64_t ms) {
  DWORD startTick = ::GetTickCount();
  MonitorLock lock(thread.joinMonitor);
  // The flag is tested again after each wake and the remaining time worked out anew: of 500 ms, a
  // wake after 200 leaves 300. A negative time returns false at once unless the thread has ended.
  while (!thread.ended) {
    if (ms == 0) {
      thread.joinMonitor.wait(0);
      continue;
    }
    std::int64_t left = ms - static_cast<std::int64_t>(::GetTickCount() - startTick);
    if (left <= 0) return false;
    thread.joinMonitor.wait(left);
  }
  return true;
}

ThreadTableCounts threadTableCounts() {
  MonitorLock lock(gThreadState);
  ThreadTableCounts counts;
  counts.slots = static_cast<int>(table().slots.size());
  for (const ThreadRecord* t : table().slots) counts.live += t ? 1 : 0;
  return counts;
}

void setThreadFailureHandler(ThreadFailureHandler handler) {
  gFailureHandler.store(handler ? handler : exitAfterThreadFailure);
}

}  // namespace quil::win::threads
