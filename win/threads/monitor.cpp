#include "win/threads/monitor.h"

#include <windows.h>

#include <string>

#include "support/errors.h"
#include "win/system_error.h"
#include "win/threads/multimedia_timer.h"
#include "win/threads/thread_record.h"

namespace quil::win::threads {
namespace {

// Where a thread stands in one monitor's queues.
enum QueueState : int {
  kNotQueued = 0,
  kEntering = 1,  // in the entry queue, blocked until woken
  kWaiting = 2,   // in the wait set
  kWoken = 3,     // taken off the entry queue; its wake event is (about to be) signalled
};

constexpr std::int64_t kLongestWait = 2147483646;

void blockOnWakeEvent(ThreadRecord* self) {
  if (::WaitForSingleObject(self->wakeEvent, INFINITE) != WAIT_OBJECT_0) {
    win::throwLastWindowsError();
  }
}

}  // namespace

void Monitor::QueueLock::lock() {
  // Held only for a few pointer moves; yield the processor when the holder was preempted.
  for (int spins = 0; locked_.exchange(true, std::memory_order_acquire); ++spins) {
    if (spins < 64) continue;
    if (spins >= 256) beginOneMillisecondPeriod();
    ::Sleep(spins < 256 ? 0 : 1);
  }
}

void Monitor::Queue::append(ThreadRecord* thread) {
  thread->queueNext = nullptr;
  if (tail) {
    tail->queueNext = thread;
  } else {
    head = thread;
  }
  tail = thread;
}

ThreadRecord* Monitor::Queue::popFront() {
  ThreadRecord* first = head;
  if (first) {
    head = first->queueNext;
    if (!head) tail = nullptr;
    first->queueNext = nullptr;
  }
  return first;
}

bool Monitor::Queue::remove(ThreadRecord* thread) {
  ThreadRecord* previous = nullptr;
  for (ThreadRecord* t = head; t; previous = t, t = t->queueNext) {
    if (t != thread) continue;
    (previous ? previous->queueNext : head) = t->queueNext;
    if (tail == t) tail = previous;
    t->queueNext = nullptr;
    return true;
  }
  return false;
}

void Monitor::acquireContended(ThreadRecord* self) {
  for (;;) {
    queueLock_.lock();
    // Announce the wish to enter before the last try, so that an owner releasing now sees it.
    entering_.fetch_add(1);
    ThreadRecord* expected = nullptr;
    if (owner_.compare_exchange_strong(expected, self)) {
      entering_.fetch_sub(1);
      queueLock_.unlock();
      return;
    }
    entryQueue_.append(self);
    self->queueState = kEntering;
    queueLock_.unlock();
    blockOnWakeEvent(self);
    self->queueState = kNotQueued;
  }
}

void Monitor::acquire(ThreadRecord* self) {
  ThreadRecord* expected = nullptr;
  if (!owner_.compare_exchange_strong(expected, self)) acquireContended(self);
}

void Monitor::release() {
  owner_.store(nullptr);
  if (entering_.load() == 0) return;
  queueLock_.lock();
  ThreadRecord* first = entryQueue_.popFront();
  if (first) {
    first->queueState = kWoken;
    entering_.fetch_sub(1);
  }
  queueLock_.unlock();
  if (first) ::SetEvent(first->wakeEvent);
}

void Monitor::requireOwner(ThreadRecord* self, const char16_t* message) const {
  if (owner_.load(std::memory_order_relaxed) != self) throw IllegalMonitorStateError(message);
}

void Monitor::enter() {
  ThreadRecord* self = currentThread();
  if (owner_.load(std::memory_order_relaxed) == self) {
    ++reentries_;
    return;
  }
  acquire(self);
  ++self->monitorsHeld;
}

void Monitor::exit() {
  ThreadRecord* self = currentThread();
  requireOwner(self, u"not holding lock to drop");
  if (reentries_ > 0) {
    --reentries_;
    return;
  }
  if (self->monitorsHeld <= 0) throw IllegalMonitorStateError(u"bad total dropping lock");
  --self->monitorsHeld;
  release();
}

void Monitor::wait(std::int64_t ms) {
  ThreadRecord* self = currentThread();
  requireOwner(self, u"not holding lock to wait on");
  if (ms < 0) throw ArgumentError(u"Negative wait time on " + std::u16string(name_));
  if (ms > kLongestWait - 1) ms = kLongestWait;
  if (self->monitorsHeld <= 0) throw IllegalMonitorStateError(u"bad total dropping lock");

  int savedReentries = reentries_;
  reentries_ = 0;
  queueLock_.lock();
  waitSet_.append(self);
  self->queueState = kWaiting;
  queueLock_.unlock();
  --self->monitorsHeld;
  release();

  DWORD result =
      ::WaitForSingleObject(self->wakeEvent, ms == 0 ? INFINITE : static_cast<DWORD>(ms));
  DWORD failure = result == WAIT_FAILED ? ::GetLastError() : 0;
  if (result != WAIT_OBJECT_0) {
    // Timed out: leave whichever queue a notify may have moved us to, or, when an exit has just
    // picked us, take the signal it gives so that no stale wake-up is left on the event.
    bool signalComing = false;
    queueLock_.lock();
    if (self->queueState == kWaiting) {
      waitSet_.remove(self);
    } else if (self->queueState == kEntering) {
      entryQueue_.remove(self);
      entering_.fetch_sub(1);
    } else if (self->queueState == kWoken) {
      signalComing = true;
    }
    self->queueState = kNotQueued;
    queueLock_.unlock();
    if (signalComing) ::WaitForSingleObject(self->wakeEvent, INFINITE);
  }
  self->queueState = kNotQueued;

  acquire(self);
  ++self->monitorsHeld;
  reentries_ = savedReentries;
  if (failure != 0) throw win::windowsError(failure);
}

void Monitor::moveWaiters(bool all) {
  queueLock_.lock();
  while (ThreadRecord* waiter = waitSet_.popFront()) {
    entryQueue_.append(waiter);
    waiter->queueState = kEntering;
    entering_.fetch_add(1);
    if (!all) break;
  }
  queueLock_.unlock();
}

// Notifying without ownership is a misuse of the monitor's state, not a broken lock: it raises
// the illegal-state error, while leaving and waiting raise the illegal-monitor-state error.
void Monitor::requireOwnerToNotify() const {
  if (owner_.load(std::memory_order_relaxed) != currentThread()) {
    throw IllegalStateError(u"not holding lock to notify");
  }
}

void Monitor::notify() {
  requireOwnerToNotify();
  moveWaiters(false);
}

void Monitor::notifyAll() {
  requireOwnerToNotify();
  moveWaiters(true);
}

bool Monitor::isHeldByCurrentThread() const {
  return owner_.load(std::memory_order_relaxed) == currentThread();
}

}  // namespace quil::win::threads
