// Re-entrant monitors: a lock with wait and notify that guards every shared structure.
//
// Ownership changes with an atomic compare-and-exchange, so an uncontended `enter` and `exit`
// never block in the kernel; a thread that has to wait blocks on its own auto-reset wake event.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace quil::win::threads {

struct ThreadRecord;

class Monitor {
 public:
  // `name` is used only for diagnostics; it must outlive the monitor (a literal).
  constexpr explicit Monitor(const char16_t* name = u"monitor") : name_(name) {}
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // Takes the monitor, or counts one more re-entry when the caller owns it already.
  void enter();
  // Drops one level; IllegalMonitorStateError when the caller does not own the monitor.
  void exit();
  // Leaves the monitor completely until notified or until `ms` milliseconds passed (0: no
  // limit), then takes it again with all its levels. Requires ownership; negative `ms` is an
  // ArgumentError.
  void wait(std::int64_t ms = 0);
  // Moves the longest-waiting thread (or all of them) to the threads competing for entry.
  // Requires ownership (IllegalStateError otherwise).
  void notify();
  void notifyAll();

  bool isHeldByCurrentThread() const;
  std::u16string_view name() const { return name_; }

 private:
  class QueueLock {
   public:
    void lock();
    void unlock() { locked_.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> locked_{false};
  };
  struct Queue {
    ThreadRecord* head = nullptr;
    ThreadRecord* tail = nullptr;
    void append(ThreadRecord* thread);
    ThreadRecord* popFront();
    bool remove(ThreadRecord* thread);
  };

  void acquireContended(ThreadRecord* self);
  void acquire(ThreadRecord* self);
  void release();
  void requireOwner(ThreadRecord* self, const char16_t* message) const;
  void requireOwnerToNotify() const;
  void moveWaiters(bool all);

  std::atomic<ThreadRecord*> owner_{nullptr};
  int reentries_ = 0;  // touched by the owner only
  std::atomic<int> entering_{0};
  QueueLock queueLock_;
  Queue entryQueue_;  // threads competing for the monitor, in arrival order
  Queue waitSet_;     // threads in `wait`, longest waiting first
  const char16_t* name_;
};

// Holds a monitor for a scope.
class MonitorLock {
 public:
  explicit MonitorLock(Monitor& monitor) : monitor_(monitor) { monitor_.enter(); }
  // exit() throws only for a thread that does not hold the monitor, and the lock's thread does.
  ~MonitorLock() { monitor_.exit(); }  // NOLINT(bugprone-exception-escape)
  MonitorLock(const MonitorLock&) = delete;
  MonitorLock& operator=(const MonitorLock&) = delete;

 private:
  Monitor& monitor_;
};

}  // namespace quil::win::threads
