/*
 * Checks a re-entrant monitor with wait and notify, using real threads that contend for one
 * monitor owned by the fixture. The tests cover nested entry, waiting that gives up and restores
 * the nesting, errors for callers that are not owners, wake-up order, and two load tests. Plain
 * variables shared between threads are touched under the monitor or after the threads have been
 * joined. Where something must not happen, a short sleep gives it the chance to show.
 */
#include "win/threads/monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/errors.h"
#include "tests/win/threads/thread_test_support.h"
#include "win/threads/thread_record.h"

namespace quil::win::threads {
namespace {

using test::eventually;
using test::Gate;

// Sets up the thread model before each test and joins the threads started through `run` after it.
// Code given to `run` often captures locals of the test by reference, so it must be finished with
// them before the test body returns.
class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { test::startThreadModel(); }

  // Starts a thread running `code`; joined at the end of the test.
  void run(std::function<void()> code) {
    auto thread = newThread(std::move(code));
    start(thread);
    threads_.push_back(thread);
  }
  void TearDown() override {
    // The limit of ten seconds turns a hung thread into a test failure instead of a hung run.
    // Joining here also comes before the fixture's monitor is destroyed.
    for (auto& thread : threads_) EXPECT_TRUE(join(*thread, 10000)) << "thread did not end";
  }

  Monitor monitor_{u"test"};
  std::vector<std::shared_ptr<ThreadRecord>> threads_;
};

TEST_F(MonitorTest, ReenteredThreeTimesNeedsThreeExitsBeforeAnotherThreadEnters) {
  monitor_.enter();
  monitor_.enter();
  monitor_.enter();
  std::atomic<bool> otherInside{false};
  run([&] {
    MonitorLock lock(monitor_);
    otherInside = true;
  });
  // Runs for levels 3 and 2, leaving one level for the check after the loop. The other thread must
  // still be outside after two of the three exits.
  for (int level = 3; level > 1; --level) {
    ::Sleep(30);
    EXPECT_FALSE(otherInside) << "entered with " << level << " levels held";
    monitor_.exit();
  }
  ::Sleep(30);
  EXPECT_FALSE(otherInside) << "entered with 1 level held";
  EXPECT_TRUE(monitor_.isHeldByCurrentThread());
  monitor_.exit();
  // Entry follows the last exit at some later moment, so the test polls instead of checking at
  // once.
  EXPECT_TRUE(eventually([&] { return otherInside.load(); }));
  EXPECT_FALSE(monitor_.isHeldByCurrentThread());
}

TEST_F(MonitorTest, WaitReleasesAllLevelsAndRestoresThem) {
  ThreadRecord* self = currentThread();
  // The thread may already hold other monitors, so the counts below are relative to this value.
  int heldBefore = self->monitorsHeld;
  monitor_.enter();
  monitor_.enter();
  monitor_.enter();
  EXPECT_EQ(self->monitorsHeld, heldBefore + 1) << "re-entries are not counted";
  std::atomic<bool> otherInside{false};
  run([&] {
    MonitorLock lock(monitor_);
    otherInside = true;
    monitor_.notify();
  });
  // The other thread cannot enter, and so cannot notify, until this wait lets go of all three
  // levels. That rules out a notification sent before the wait, and a wait that dropped one level
  // would leave both threads stuck.
  monitor_.wait(0);
  EXPECT_TRUE(otherInside);
  EXPECT_TRUE(monitor_.isHeldByCurrentThread());
  EXPECT_EQ(self->monitorsHeld, heldBefore + 1);
  monitor_.exit();
  monitor_.exit();
  EXPECT_TRUE(monitor_.isHeldByCurrentThread()) << "the third level is still held";
  monitor_.exit();
  EXPECT_FALSE(monitor_.isHeldByCurrentThread());
  EXPECT_EQ(self->monitorsHeld, heldBefore);
  // With the three levels gone, a fourth exit has no ownership to give up.
  EXPECT_THROW(monitor_.exit(), IllegalMonitorStateError);
}

TEST_F(MonitorTest, WaitWithATimeReturnsWithoutNotification) {
  MonitorLock lock(monitor_);
  monitor_.enter();
  // Nobody notifies here, so the time limit alone ends the wait. The lock and the extra entry make
  // two levels, and one must remain after the exit below.
  monitor_.wait(1);
  EXPECT_TRUE(monitor_.isHeldByCurrentThread());
  monitor_.exit();
  EXPECT_TRUE(monitor_.isHeldByCurrentThread()) << "both levels came back";
}

// Runs `operation` and returns the kind and message of the error it raised.
std::u16string raisedError(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const IllegalMonitorStateError& e) {
    return u"IllegalMonitorStateError: " + e.message();
  } catch (const IllegalStateError& e) {
    return u"IllegalStateError: " + e.message();
  }
  // A distinct text, so an operation that wrongly succeeds shows up as a mismatch.
  return u"(nothing raised)";
}

// Leaving or waiting without ownership is an illegal monitor state; notifying is an illegal
// state of the caller.
TEST_F(MonitorTest, OperationsWithoutOwnershipRaise) {
  struct Case {
    const char* what;
    std::function<void(Monitor&)> operation;
    std::u16string error;
  };
  const Case cases[] = {
      {"exit", [](Monitor& m) { m.exit(); }, u"IllegalMonitorStateError: not holding lock to drop"},
      {"wait", [](Monitor& m) { m.wait(1); },
       u"IllegalMonitorStateError: not holding lock to wait on"},
      {"notify", [](Monitor& m) { m.notify(); }, u"IllegalStateError: not holding lock to notify"},
      {"notifyAll", [](Monitor& m) { m.notifyAll(); },
       u"IllegalStateError: not holding lock to notify"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raisedError([&] { c.operation(monitor_); }), c.error)
        << c.what << " on a free monitor";
    // Owned by another thread.
    Gate entered, release;
    // The two gates fix the order: the main thread goes on once the other owns the monitor, and
    // the other keeps it until `release` is opened.
    run([&] {
      MonitorLock lock(monitor_);
      entered.open();
      release.pass();
    });
    ASSERT_TRUE(entered.pass());
    EXPECT_EQ(raisedError([&] { c.operation(monitor_); }), c.error)
        << c.what << " on a monitor of another thread";
    release.open();
    // The thread must end before the next round, because it refers to this round's gates and the
    // next case expects a free monitor.
    ASSERT_TRUE(join(*threads_.back(), 10000));
  }
}

TEST_F(MonitorTest, ABrokenCountOfHeldMonitorsIsReportedWhenLeaving) {
  ThreadRecord* self = currentThread();
  const std::function<void()> leaving[] = {[&] { monitor_.exit(); }, [&] { monitor_.wait(1); }};
  for (const auto& leave : leaving) {
    monitor_.enter();
    int held = self->monitorsHeld;
    // Falsifies the thread's own count while it does hold the monitor, so that the ownership check
    // passes and the check of the total is the one that fails.
    self->monitorsHeld = 0;
    EXPECT_EQ(raisedError(leave), u"IllegalMonitorStateError: bad total dropping lock");
    // The true count has to be back before the final exit, which would otherwise raise the same
    // error.
    self->monitorsHeld = held;
    EXPECT_TRUE(monitor_.isHeldByCurrentThread()) << "the failed call kept the monitor";
    monitor_.exit();
  }
}

TEST_F(MonitorTest, NegativeWaitIsAnArgumentError) {
  MonitorLock lock(monitor_);
  EXPECT_THROW(monitor_.wait(-1), ArgumentError);
  EXPECT_TRUE(monitor_.isHeldByCurrentThread());
}

// Starts the four waiters one after another so that their waiting order is known to be 0, 1, 2, 3.
// Single notifications must then wake 0 and 1 in turn.
TEST_F(MonitorTest, NotifyWakesTheLongestWaitingFirstAndNotifyAllTheRest) {
  std::vector<int> woken;
  int waiting = 0;
  for (int i = 0; i < 4; ++i) {
    run([&, i] {
      MonitorLock lock(monitor_);
      ++waiting;
      monitor_.wait(0);
      woken.push_back(i);
    });
    // Thread i is in the wait set once it has counted itself and let go of the monitor.
    ASSERT_TRUE(eventually([&] {
      // Getting the monitor while the count is i + 1 proves that thread i has released it, which
      // it does by waiting.
      MonitorLock lock(monitor_);
      return waiting == i + 1;
    }));
  }
  for (std::size_t n = 1; n <= 2; ++n) {
    {
      MonitorLock lock(monitor_);
      monitor_.notify();
    }
    // Waiting for each woken thread to record itself before the next notify keeps two of them from
    // racing for the monitor and swapping places in `woken`.
    ASSERT_TRUE(eventually([&] {
      MonitorLock lock(monitor_);
      return woken.size() == n;
    }));
  }
  ::Sleep(30);
  {
    MonitorLock lock(monitor_);
    EXPECT_EQ(woken, (std::vector<int>{0, 1})) << "one thread per notify, in waiting order";
    monitor_.notifyAll();
  }
  ASSERT_TRUE(eventually([&] {
    MonitorLock lock(monitor_);
    return woken.size() == 4;
  }));
  // The order of the last two is left open: notifyAll wakes them together, and either may get the
  // monitor first.
  EXPECT_EQ(woken[0], 0);
  EXPECT_EQ(woken[1], 1);
}

TEST_F(MonitorTest, ContendedReentrantCountingLosesNothing) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 3000;
  long counter = 0;
  for (int t = 0; t < kThreads; ++t) {
    run([&] {
      for (int i = 0; i < kRounds; ++i) {
        MonitorLock outer(monitor_);
        MonitorLock inner(monitor_);
        // The increment is split into a read and a write, with a yield between them in some
        // rounds. If two threads were ever inside together, one would overwrite the other's step
        // and the total would fall short of 6 * 3000 = 18000.
        long seen = counter;
        if (i % 64 == 0) ::Sleep(0);
        counter = seen + 1;
      }
    });
  }
  // The counter is a plain variable, so it is read after the threads have ended.
  for (auto& thread : threads_) ASSERT_TRUE(join(*thread, 60000));
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_FALSE(monitor_.isHeldByCurrentThread());
}

// Producers hand items to consumers that wait with short time limits, so that time-outs race
// with notifications; every item must arrive exactly once and no thread may hang.
TEST_F(MonitorTest, TimedWaitsRacingWithNotifyLoseNoWakeUp) {
  constexpr int kItems = 2000;
  int available = 0;
  int produced = 0;
  std::atomic<int> consumed{0};
  for (int c = 0; c < 3; ++c) {
    run([&] {
      for (;;) {
        MonitorLock lock(monitor_);
        while (available == 0 && consumed < kItems) monitor_.wait(1);
        // The loop above ends with nothing available only when all items are consumed, so this is
        // the normal end of a consumer.
        if (available == 0) return;
        --available;
        ++consumed;
      }
    });
  }
  for (int p = 0; p < 2; ++p) {
    run([&] {
      for (;;) {
        MonitorLock lock(monitor_);
        if (produced == kItems) {
          // Wakes consumers that are still waiting, so they can look at the counts again.
          monitor_.notifyAll();
          return;
        }
        ++produced;
        ++available;
        monitor_.notify();
      }
    });
  }
  for (auto& thread : threads_) ASSERT_TRUE(join(*thread, 60000));
  EXPECT_EQ(consumed, kItems);
  EXPECT_EQ(available, 0);
}

}  // namespace
}  // namespace quil::win::threads
