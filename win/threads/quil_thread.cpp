/*
 * Runs named tasks on reusable worker threads, with one pool for each priority. Starting a task
 * takes a worker from the pool, or a new one, and hands the task over under the worker's monitor;
 * the worker runs it, marks it finished, which wakes the joiners, and goes back to the pool. A
 * worker left without a task for 30 seconds ends and takes itself out, and a start that meets such
 * a worker tries the next. The starter holds the task's monitor while it takes those of pool and
 * worker; the worker loop takes them one at a time.
 */
#include "win/threads/quil_thread.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "win/threads/thread_record.h"

namespace quil::win::threads {
namespace {

using detail::QuilThreadState;

constexpr std::int64_t kIdleWorkerMs = 30000;
constexpr int kPriorities = kMaxPriority - kMinPriority + 1;

enum WorkerState { kIdle = 0, kAssigned = 1, kEnded = 2 };

std::atomic<std::int64_t> gNextSequence{1};

struct WorkerPool;

struct Worker {
  std::shared_ptr<ThreadRecord> record;
  Monitor monitor{u"quilthread worker"};
  int state = kIdle;  // guarded by `monitor`
  std::shared_ptr<QuilThreadState> task;
  WorkerPool* pool = nullptr;
};

struct WorkerPool {
  Monitor monitor{u"quilthread pool"};
  int priority = kNormalPriority;
  std::vector<std::shared_ptr<Worker>> idle;
  std::vector<std::shared_ptr<Worker>> all;
  int created = 0;
  int busy = 0;
};

// Never destroyed: workers may still run while the process exits.
WorkerPool& pool(int priority) {
  static WorkerPool* pools = [] {
    auto* p = new WorkerPool[kPriorities];
    for (int i = 0; i < kPriorities; ++i) p[i].priority = kMinPriority + i;
    return p;
  }();
  // Priority 5 is slot 4; callers have to reject values outside 1 to 10 before they get here.
  return pools[priority - kMinPriority];
}

Monitor gThreadIdsMonitor{u"quilthread ids"};
Monitor gRunHereMonitor{u"quilthread runhere"};

std::map<std::uint32_t, ThreadRecord*>& threadIds() {
  static auto* ids = new std::map<std::uint32_t, ThreadRecord*>();
  return *ids;
}

void registerThreadId(ThreadRecord* thread) {
  MonitorLock lock(gThreadIdsMonitor);
  threadIds()[::GetCurrentThreadId()] = thread;
}

// Windows reuses thread ids: an entry left behind would make registeredThread give the old record
// for a later thread.
void unregisterThreadId() {
  MonitorLock lock(gThreadIdsMonitor);
  threadIds().erase(::GetCurrentThreadId());
}

// A failed bookkeeping step goes to standard error as one line and the procedure goes on.
void printBookkeepingError(const char* prefix) noexcept {
  try {
    std::string line = prefix;
    try {
      throw;
    } catch (const std::exception& e) {
      line += e.what();
    } catch (...) {
      line += "unknown failure";
    }
    line += "\r\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
                &written, nullptr);
  } catch (...) {
  }
}

void exitAfterUncaughtTask(const Error&) { ::ExitProcess(127); }
std::atomic<UncaughtTaskHandler> gUncaughtTaskHandler{exitAfterUncaughtTask};

void reportUncaught(const Error& error) {
  // The message names the task through currentName, so runTask and runHere keep quilThread set
  // until the report is done.
  logError(error, msg::threadTaskError + currentName(), msg::threadTag);
  gUncaughtTaskHandler.load()(error);
}

// Called inside a catch block: an error that escaped a task is fatal.
void reportEscapedTask() {
  // bad_alloc is caught before std::exception, its base class; in the other order running out of
  // memory would be reported as an assertion.
  try {
    throw;
  } catch (const Error& error) {
    reportUncaught(error);
  } catch (const std::bad_alloc&) {
    reportUncaught(OutOfMemoryError(u"Out of memory"));
  } catch (const std::exception& e) {
    reportUncaught(AssertionError(decodeUtf8(std::string_view(e.what()))));
  } catch (...) {
    reportUncaught(AssertionError(u"Unknown failure"));
  }
}

void runTask(ThreadRecord* self, const std::shared_ptr<QuilThreadState>& task) {
  self->quilThread = task;
  try {
    // Moved into this block, the code is destroyed at its end, so the objects it captured are gone
    // before markFinished lets a joiner go on.
    std::function<void()> code = std::move(task->task);
    task->task = nullptr;
    code();
  } catch (...) {
    reportEscapedTask();
  }
  self->quilThread.reset();
}

void markFinished(QuilThreadState& task) {
  MonitorLock lock(task.monitor);
  task.state = QuilThread::kFinished;
  task.monitor.notifyAll();
}

void removeFromPool(const std::shared_ptr<Worker>& worker) {
  WorkerPool& p = *worker->pool;
  MonitorLock lock(p.monitor);
  std::erase(p.idle, worker);
  std::erase(p.all, worker);
}

void workerLoop(const std::shared_ptr<Worker>& worker) {
  ThreadRecord* self = currentThread();
  try {
    registerThreadId(self);
  } catch (...) {
    printBookkeepingError("In quilthread (0): ");
  }
  try {
    for (;;) {
      std::shared_ptr<QuilThreadState> task;
      {
        MonitorLock lock(worker->monitor);
        // The task may have been handed over before this thread got here, when the notify woke
        // nobody, so the state is tested before waiting. A wait that returns without a task ends
        // the worker. kEnded is set under the monitor handOver takes, so a starter either assigns
        // the task in time or sees that it must look for another worker.
        if (worker->state == kIdle) worker->monitor.wait(kIdleWorkerMs);
        if (worker->state != kAssigned) {
          worker->state = kEnded;
          break;
        }
        task = worker->task;
      }
      runTask(self, task);
      self->name = u"Sleeping QuilThread";
      markFinished(*task);
      {
        // The state returns to kIdle before the worker enters the idle list; in the other order a
        // starter could pop it while still kAssigned, and handOver would throw.
        MonitorLock lock(worker->monitor);
        worker->task.reset();
        worker->state = kIdle;
      }
      WorkerPool& p = *worker->pool;
      MonitorLock lock(p.monitor);
      p.idle.push_back(worker);
      --p.busy;
    }
  } catch (...) {
    printBookkeepingError("In quilthread (1): ");
    try {
      MonitorLock lock(worker->monitor);
      worker->state = kEnded;
    } catch (...) {
    }
  }
  try {
    unregisterThreadId();
  } catch (...) {
    printBookkeepingError("In quilthread (2): ");
  }
  removeFromPool(worker);
}

// An idle worker of the pool, or a new one; counted busy.
std::shared_ptr<Worker> takeWorker(WorkerPool& p) {
  MonitorLock lock(p.monitor);
  if (!p.idle.empty()) {
    // Reusing the worker that went idle last leaves the others untouched, so they reach the idle
    // limit and the pool shrinks after a burst.
    std::shared_ptr<Worker> worker = std::move(p.idle.back());
    p.idle.pop_back();
    ++p.busy;
    return worker;
  }
  auto worker = std::make_shared<Worker>();
  worker->pool = &p;
  // The worker owns its record and the record owns this closure; a strong reference would be a
  // cycle that keeps both alive if the thread never ran.
  std::weak_ptr<Worker> weak = worker;
  worker->record = newThread([weak] {
    if (std::shared_ptr<Worker> w = weak.lock()) workerLoop(w);
  });
  worker->record->priority = p.priority;
  worker->record->daemon = true;
  p.all.push_back(worker);
  ++p.created;
  ++p.busy;
  try {
    start(worker->record);
  } catch (...) {
    std::erase(p.all, worker);
    --p.busy;
    throw;
  }
  return worker;
}

bool handOver(Worker& worker, const std::shared_ptr<QuilThreadState>& task) {
  MonitorLock lock(worker.monitor);
  if (worker.state == kEnded) return false;
  if (worker.state != kIdle) {
    throw AssertionError(u"QuilThread worker is not idle: " + worker.record->name);
  }
  worker.task = task;
  // Label "Main" and task name "Load-7" give the thread the name "Main/Load-7".
  worker.record->name = task->label.empty() ? task->name : task->label + u"/" + task->name;
  worker.state = kAssigned;
  worker.monitor.notify();
  return true;
}

}  // namespace

QuilThread::QuilThread(int priority, std::u16string_view prefix, std::function<void()> task)
    : state_(std::make_shared<QuilThreadState>()) {
  if (priority < kMinPriority || priority > kMaxPriority) {
    throw ArgumentError(u"QuilThread priority out of range 1 to 10: " + decimalText(priority));
  }
  state_->priority = priority;
  state_->name = std::u16string(prefix) + u"-" + decimalText(gNextSequence.fetch_add(1));
  ThreadRecord* creator = currentThread();
  // A task made inside another takes over its label unchanged, so the label does not grow along a
  // chain of tasks. Otherwise "Floating thread" gives "Floating", and a name without a space is
  // kept whole.
  if (creator->quilThread) {
    state_->label = creator->quilThread->label;
  } else {
    state_->label = creator->name.substr(0, creator->name.find(u' '));
  }
  state_->task = std::move(task);
}

void QuilThread::start() {
  // Held to the end, so two starts at once cannot both pass the test, and a fast worker waits in
  // markFinished until the start is over.
  MonitorLock lock(state_->monitor);
  if (state_->state != kNotStarted) throw IllegalStateError(u"Attempt to start thread twice");
  state_->state = kRunning;
  WorkerPool& p = pool(state_->priority);
  try {
    for (;;) {
      std::shared_ptr<Worker> worker = takeWorker(p);
      if (handOver(*worker, state_)) break;
      MonitorLock poolLock(p.monitor);
      // The worker had ended before the task reached it. It leaves the pool's lists by itself;
      // only the busy count is put back here.
      --p.busy;
    }
  } catch (...) {
    state_->state = kNotStarted;
    throw;
  }
}

bool QuilThread::join(std::int64_t ms) const {
  // Read before the monitor is taken, so the wait for the monitor counts too. The unsigned
  // difference below survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
  DWORD startTick = ::GetTickCount();
  MonitorLock lock(state_->monitor);
  while (state_->state != kFinished) {
    if (ms == 0) {
      state_->monitor.wait(0);
      continue;
    }
    std::int64_t left = ms - static_cast<std::int64_t>(::GetTickCount() - startTick);
    if (left <= 0) return false;
    state_->monitor.wait(left);
  }
  return true;
}

QuilThread::State QuilThread::state() const {
  MonitorLock lock(state_->monitor);
  return static_cast<State>(state_->state);
}

void runHere(const std::function<void()>& task) {
  ThreadRecord* self = currentThread();
  if (self->quilThread) {
    // An error in a nested call goes up to the caller; the outermost task is the one that reports
    // it.
    task();
    return;
  }
  QuilThread thread(self->priority, self->name, nullptr);
  std::shared_ptr<QuilThreadState> state = thread.state_;
  {
    MonitorLock lock(state->monitor);
    state->state = QuilThread::kRunning;
  }
  try {
    {
      MonitorLock lock(gRunHereMonitor);
      self->quilThread = state;
    }
    registerThreadId(self);
  } catch (...) {
    printBookkeepingError("In quilthread (A): ");
  }
  try {
    task();
  } catch (...) {
    reportEscapedTask();
  }
  markFinished(*state);
  try {
    unregisterThreadId();
    MonitorLock lock(gRunHereMonitor);
    self->quilThread.reset();
  } catch (...) {
    // Left set after a failed clean-up, the pointer would make the next runHere on this thread
    // take itself for a nested call.
    self->quilThread.reset();
    printBookkeepingError("In quilthread (B): ");
  }
}

std::u16string currentName() {
  ThreadRecord* self = currentThread();
  return self->quilThread ? self->quilThread->name : self->name;
}

std::u16string currentLabel() {
  ThreadRecord* self = currentThread();
  return self->quilThread ? self->quilThread->label : std::u16string(u"defbr");
}

void setUncaughtTaskHandler(UncaughtTaskHandler handler) {
  gUncaughtTaskHandler.store(handler ? handler : exitAfterUncaughtTask);
}

WorkerPoolCounts workerPoolCounts(int priority) {
  if (priority < kMinPriority || priority > kMaxPriority) {
    throw ArgumentError(u"QuilThread priority out of range 1 to 10: " + decimalText(priority));
  }
  WorkerPool& p = pool(priority);
  MonitorLock lock(p.monitor);
  WorkerPoolCounts counts;
  counts.workers = static_cast<int>(p.all.size());
  counts.idle = static_cast<int>(p.idle.size());
  counts.created = p.created;
  counts.busy = p.busy;
  return counts;
}

ThreadRecord* registeredThread(std::uint32_t osThreadId) {
  MonitorLock lock(gThreadIdsMonitor);
  auto found = threadIds().find(osThreadId);
  return found == threadIds().end() ? nullptr : found->second;
}

}  // namespace quil::win::threads
