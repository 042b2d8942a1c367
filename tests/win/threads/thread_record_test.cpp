#include "win/threads/thread_record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/decimal_text.h"
#define GC_NO_THREAD_REDIRECTS
#include "gc.h"
#include "support/errors.h"
#include "support/text_codecs.h"
#include "tests/win/threads/thread_test_support.h"
#include "win/threads/quil_thread.h"

namespace quil::win::threads {
namespace {

using test::Gate;

// Every test brings the model up itself, so each can run alone; after the first time in a process
// the call does nothing.
class ThreadRecordTest : public ::testing::Test {
 protected:
  void SetUp() override { test::startThreadModel(); }
};

TEST_F(ThreadRecordTest, MainThreadHasSlotZeroAndIsNotADaemon) {
  ThreadRecord* main = currentThread();
  EXPECT_EQ(main->name, u"Main");
  EXPECT_EQ(main->priority, 5);
  EXPECT_FALSE(main->daemon);
  EXPECT_EQ(main->tableIndex, 0);
  EXPECT_NE(main->handle, nullptr);
  EXPECT_EQ(::GetThreadId(main->handle), ::GetCurrentThreadId()) << "a real handle, no pseudo";
  EXPECT_EQ(currentName(), u"Main");
  EXPECT_EQ(currentLabel(), u"defbr") << "no QuilThread runs on it";
  startMainThread();
  EXPECT_EQ(currentThread(), main) << "a second start-up changes nothing";
}

TEST_F(ThreadRecordTest, NewThreadsAreNumberedInCreationOrderAndInheritTheDaemonFlag) {
  auto first = newThread([] {});
  auto second = newThread([] {});
  // The number cannot be fixed, as other tests in the same process draw numbers too. It is read
  // from the first name instead: "Thread-7" gives 7 after the seven characters of the prefix, so
  // the second must be "Thread-8".
  ASSERT_EQ(first->name.rfind(u"Thread-", 0), 0u);
  int n = std::stoi(encodeUtf8String(first->name.substr(7)));
  EXPECT_EQ(second->name, u"Thread-" + decimalText(n + 1));
  EXPECT_EQ(first->priority, 5);
  EXPECT_FALSE(first->started);
  EXPECT_FALSE(first->daemon) << "made by the main thread";

  std::atomic<bool> daemonChild{false};
  // The inner thread is never started. Only its flag is read, since the flag is inherited when the
  // record is made.
  auto parent = newThread([&] { daemonChild = newThread([] {})->daemon; });
  parent->daemon = true;
  start(parent);
  ASSERT_TRUE(join(*parent, 10000));
  EXPECT_TRUE(daemonChild) << "made by a daemon";
}

TEST_F(ThreadRecordTest, StartRunsTheCodeOnItsOwnThreadAndJoinSeesTheEnd) {
  Gate release;
  std::atomic<ThreadRecord*> seen{nullptr};
  std::atomic<DWORD> osId{0};
  std::atomic<bool> collectorKnowsIt{false};
  auto thread = newThread([&] {
    seen = currentThread();
    osId = ::GetCurrentThreadId();
    collectorKnowsIt = GC_thread_is_registered() != 0;
    // Holds the thread after it has stored what it saw, so that the short join below finds it
    // still running.
    release.pass();
  });
  start(thread);
  EXPECT_TRUE(thread->started);
  EXPECT_GT(thread->tableIndex, 0);
  EXPECT_FALSE(join(*thread, 20)) << "still running";
  release.open();
  ASSERT_TRUE(join(*thread, 10000));
  EXPECT_EQ(seen.load(), thread.get());
  EXPECT_NE(osId.load(), ::GetCurrentThreadId());
  EXPECT_EQ(osId.load(), thread->osThreadId);
  EXPECT_TRUE(collectorKnowsIt) << "registered with the collector, whose scans see its stack";
  // The record outlives its thread through the shared pointer. The slot and the handle are given
  // up, while osThreadId stays readable.
  EXPECT_EQ(thread->tableIndex, -1) << "left the thread table";
  EXPECT_EQ(thread->handle, nullptr) << "handle closed";
}

TEST_F(ThreadRecordTest, StartingTwiceFails) {
  auto thread = newThread([] {});
  start(thread);
  // Caught by hand because the message is checked too. The first run may or may not have ended by
  // now, and the second start must fail either way.
  try {
    start(thread);
    FAIL() << "second start accepted";
  } catch (const IllegalStateError& e) {
    EXPECT_EQ(e.message(), u"Attempt to start thread twice");
  }
  EXPECT_TRUE(join(*thread, 10000));
  EXPECT_THROW(start(thread), IllegalStateError) << "also after it ended";
}

TEST_F(ThreadRecordTest, PrioritiesMapToWindowsPriorities) {
  Gate release;
  auto thread = newThread([&] { release.pass(); });
  start(thread);
  // Ten priorities share five Windows levels, so 2 and 4 give the same level, as do 6 and 9. The
  // last case must stay 10, because the loop over bad values expects to find 10 unchanged.
  const struct {
    int priority;
    int windows;
  } cases[] = {
      {1, THREAD_PRIORITY_LOWEST},       {2, THREAD_PRIORITY_BELOW_NORMAL},
      {4, THREAD_PRIORITY_BELOW_NORMAL}, {5, THREAD_PRIORITY_NORMAL},
      {6, THREAD_PRIORITY_ABOVE_NORMAL}, {9, THREAD_PRIORITY_ABOVE_NORMAL},
      {10, THREAD_PRIORITY_HIGHEST},
  };
  for (const auto& c : cases) {
    setPriority(*thread, c.priority);
    EXPECT_EQ(thread->priority, c.priority);
    EXPECT_EQ(::GetThreadPriority(thread->handle), c.windows) << "priority " << c.priority;
  }
  // 0 and 11 are the nearest values outside the range of 1 to 10. The throw must come before the
  // record is changed.
  for (int bad : {0, 11, -5}) {
    EXPECT_THROW(setPriority(*thread, bad), ArgumentError) << bad;
    EXPECT_EQ(thread->priority, 10) << "unchanged by " << bad;
  }
  release.open();
  ASSERT_TRUE(join(*thread, 10000));
}

TEST_F(ThreadRecordTest, PriorityGivenBeforeStartIsApplied) {
  Gate release;
  auto thread = newThread([&] { release.pass(); });
  // Set while there is no running thread to apply it to, so start has to carry the 2 over to
  // Windows.
  setPriority(*thread, 2);
  start(thread);
  EXPECT_EQ(::GetThreadPriority(thread->handle), THREAD_PRIORITY_BELOW_NORMAL);
  release.open();
  ASSERT_TRUE(join(*thread, 10000));
}

TEST_F(ThreadRecordTest, AFullThreadTableDoublesAndEveryThreadHasItsOwnSlot) {
  Gate release;
  // Other threads may already be in the table, so the later counts are compared with this one and
  // not with fixed numbers.
  int before = threadTableCounts().live;
  std::vector<std::shared_ptr<ThreadRecord>> threads;
  for (int i = 0; i < 12; ++i) {
    threads.push_back(newThread([&] { release.pass(); }));
    start(threads.back());
  }
  ThreadTableCounts counts = threadTableCounts();
  EXPECT_EQ(counts.live, before + 12);
  EXPECT_GE(counts.slots, 20);
  // The set drops duplicates, so two threads sharing a slot would leave fewer than 12 entries. The
  // indexes must be read before the gate opens, as a thread that ends loses its slot.
  std::set<int> slots;
  for (auto& t : threads) slots.insert(t->tableIndex);
  EXPECT_EQ(slots.size(), 12u);
  EXPECT_EQ(slots.count(0), 0u) << "slot 0 stays the main thread's";
  release.open();
  for (auto& t : threads) ASSERT_TRUE(join(*t, 10000));
  EXPECT_EQ(threadTableCounts().live, before);
}

// Copies of what the foreign thread saw, so the test need not touch that thread's record after it
// has ended.
struct FloatingView {
  std::u16string name, currentName, label;
  bool daemon = false;
  bool sameOnSecondCall = false;
};

DWORD WINAPI lookAtOwnRecord(void* parameter) {
  auto* seen = static_cast<FloatingView*>(parameter);
  ThreadRecord* record = currentThread();
  seen->name = record->name;
  seen->daemon = record->daemon;
  seen->currentName = currentName();
  seen->label = currentLabel();
  seen->sameOnSecondCall = currentThread() == record;
  return 0;
}

TEST_F(ThreadRecordTest, AThreadUnknownToTheModelGetsAFloatingDaemonRecord) {
  FloatingView seen;
  // Made directly through Windows, past newThread and start, so the first currentThread call
  // inside it finds no record. GC_NO_THREAD_REDIRECTS keeps gc.h from replacing this call with the
  // collector's own.
  HANDLE thread = ::CreateThread(nullptr, 0, lookAtOwnRecord, &seen, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(::WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  ::CloseHandle(thread);
  EXPECT_EQ(seen.name, u"Floating thread");
  EXPECT_TRUE(seen.daemon);
  EXPECT_EQ(seen.currentName, u"Floating thread");
  EXPECT_EQ(seen.label, u"defbr");
  EXPECT_TRUE(seen.sameOnSecondCall);
}

TEST_F(ThreadRecordTest, CurrentThreadKeepsTheLastError) {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  // Callers may ask for the current thread between a failed Windows call and GetLastError, so the
  // lookup must leave the error code as it was.
  currentThread();
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

std::atomic<int> gFailures{0};
// Written by the handler on the failing thread and read by the test only after join has seen that
// thread end.
std::u16string gFailureMessage;

TEST_F(ThreadRecordTest, AnErrorEscapingAThreadGoesToTheFailureHandler) {
  gFailures = 0;
  setThreadFailureHandler([](std::exception_ptr error) {
    try {
      std::rethrow_exception(std::move(error));
    } catch (const Error& e) {
      gFailureMessage = e.message();
    }
    ++gFailures;
  });
  auto thread = newThread([] { throw IoError(u"disk gone"); });
  start(thread);
  bool ended = join(*thread, 10000);
  setThreadFailureHandler(nullptr);
  ASSERT_TRUE(ended) << "the thread still ends when the handler returns";
  EXPECT_EQ(gFailures, 1);
  EXPECT_EQ(gFailureMessage, u"disk gone");
}

}  // namespace
}  // namespace quil::win::threads
