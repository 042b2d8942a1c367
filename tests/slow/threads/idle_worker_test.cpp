// Idle pool workers end after 30 seconds without work; this takes more than half a minute.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "tests/win/threads/thread_test_support.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"

namespace quil::win::threads {
namespace {

// True when the operating-system thread has ended (or no longer exists).
bool osThreadEnded(DWORD id) {
  // SYNCHRONIZE is the only access right that the wait below needs.
  HANDLE thread = ::OpenThread(SYNCHRONIZE, FALSE, id);
  if (!thread) return true;
  // A thread handle becomes signalled when its thread ends; the timeout of zero makes this a poll
  // that never blocks.
  bool ended = ::WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
  ::CloseHandle(thread);
  return ended;
}

TEST(IdleWorkerTest, BothWorkersOfTwoBusyTasksEndThirtySecondsAfterTheTasksFinished) {
  test::startThreadModel();
  constexpr int kPriority = 4;
  test::Gate release;
  std::atomic<DWORD> firstId{0}, secondId{0};
  QuilThread first(kPriority, u"Slow", [&] {
    firstId = ::GetCurrentThreadId();
    // Each task stays at the gate until the test opens it, so both are busy at once and need a
    // worker each.
    release.pass();
  });
  QuilThread second(kPriority, u"Slow", [&] {
    secondId = ::GetCurrentThreadId();
    release.pass();
  });
  first.start();
  second.start();
  ASSERT_EQ(workerPoolCounts(kPriority).workers, 2);
  release.open();
  ASSERT_TRUE(first.join(10000));
  ASSERT_TRUE(second.join(10000));
  ASSERT_NE(firstId.load(), secondId.load());
  // Taken after both joins, slightly later than the tasks really ended, hence the bound of 29000
  // ms below instead of 30000.
  DWORD finished = ::GetTickCount();

  ::Sleep(25000);
  EXPECT_EQ(workerPoolCounts(kPriority).workers, 2) << "still idle before 30 s";
  EXPECT_FALSE(osThreadEnded(firstId));
  ASSERT_TRUE(test::eventually([&] { return workerPoolCounts(kPriority).workers == 0; }, 15000));
  // The unsigned subtraction stays correct even if the tick counter wraps during the wait.
  EXPECT_GE(::GetTickCount() - finished, 29000u);
  EXPECT_TRUE(test::eventually([&] { return osThreadEnded(firstId) && osThreadEnded(secondId); }));
  EXPECT_EQ(workerPoolCounts(kPriority).idle, 0);
}

}  // namespace
}  // namespace quil::win::threads
