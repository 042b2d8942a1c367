#include "win/threads/quil_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/common/log_recorder.h"
#include "tests/win/threads/thread_test_support.h"
#include "win/threads/thread_record.h"

namespace quil::win::threads {
namespace {

using test::Gate;

class QuilThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { test::startThreadModel(); }
};

std::int64_t sequenceOf(const QuilThread& thread) {
  const std::u16string& name = thread.name();
  // Takes the digits after the last hyphen, so Main-12 gives 12 and a hyphen inside the prefix
  // does no harm.
  return std::stoll(encodeUtf8String(name.substr(name.rfind(u'-') + 1)));
}

TEST_F(QuilThreadTest, NamesCountOnFromThePrefixAndTheLabelIsTheCreatingThreadsFirstWord) {
  QuilThread first(5, u"Main", [] {});
  QuilThread second(7, u"Other prefix", [] {});
  EXPECT_EQ(first.name(), u"Main-" + decimalText(sequenceOf(first)));
  // The number is shared by all prefixes and is taken at construction, since neither task has been
  // started.
  EXPECT_EQ(sequenceOf(second), sequenceOf(first) + 1);
  EXPECT_EQ(second.name().substr(0, 13), u"Other prefix-");
  EXPECT_EQ(first.contextLabel(), u"Main");
  EXPECT_EQ(second.priority(), 7);
  EXPECT_EQ(first.state(), QuilThread::kNotStarted);

  struct Case {
    const char16_t* threadName;
    const char16_t* label;
  };
  // The label ends at the first space, so a name that begins with a space gives an empty label.
  for (const Case& c :
       {Case{u"Worker of things", u"Worker"}, Case{u"Single", u"Single"}, Case{u" leading", u""}}) {
    std::u16string label;
    auto thread = newThread([&] { label = QuilThread(5, u"x", [] {}).contextLabel(); });
    // Set before the start because the thread's body reads the name when it builds the task.
    thread->name = c.threadName;
    start(thread);
    ASSERT_TRUE(join(*thread, 10000));
    EXPECT_EQ(label, c.label) << encodeUtf8String(c.threadName);
  }
}

TEST_F(QuilThreadTest, PrioritiesOutsideOneToTenAreRejected) {
  // 0 and 11 are the nearest values outside the range; 1 and 10 below are its accepted ends.
  for (int bad : {0, 11, -1}) {
    EXPECT_THROW(QuilThread(bad, u"p", [] {}), ArgumentError) << bad;
  }
  EXPECT_NO_THROW(QuilThread(1, u"p", [] {}));
  EXPECT_NO_THROW(QuilThread(10, u"p", [] {}));
}

TEST_F(QuilThreadTest, ATaskRunsOnAWorkerUnderItsNameAndLabel) {
  struct Seen {
    std::u16string name, label, workerName;
    DWORD osId = 0;
    std::u16string innerLabel, innerWorkerName;
  } seen;
  QuilThread outer(6, u"Main", [&] {
    seen.name = currentName();
    seen.label = currentLabel();
    seen.workerName = currentThread()->name;
    seen.osId = ::GetCurrentThreadId();
    // Built on a worker whose own name is like Main/Main-12. Taking the first word of that name
    // would give the wrong label, so the expected Main can only come from the running task.
    QuilThread inner(6, u"Inner", [&] { seen.innerWorkerName = currentThread()->name; });
    seen.innerLabel = inner.contextLabel();
    inner.start();
    // The outer task keeps its worker while it waits here, so the inner one needs another worker
    // of the same pool. Joining also ensures that the inner name is written before the test reads
    // it.
    inner.join(10000);
  });
  outer.start();
  ASSERT_TRUE(outer.join(10000));
  EXPECT_EQ(outer.state(), QuilThread::kFinished);
  EXPECT_EQ(seen.name, outer.name());
  EXPECT_EQ(seen.label, u"Main");
  EXPECT_EQ(seen.workerName, u"Main/" + outer.name());
  EXPECT_NE(seen.osId, ::GetCurrentThreadId());
  EXPECT_EQ(seen.innerLabel, u"Main") << "inherited from the creating task";
  EXPECT_EQ(seen.innerWorkerName.substr(0, 11), u"Main/Inner-");
}

TEST_F(QuilThreadTest, StartingTwiceFails) {
  Gate release;
  // The gate keeps the task running, so the second start is certain to meet a running task and the
  // third a finished one.
  QuilThread thread(5, u"Twice", [&] { release.pass(); });
  thread.start();
  EXPECT_THROW(thread.start(), IllegalStateError) << "while it runs";
  release.open();
  ASSERT_TRUE(thread.join(10000));
  EXPECT_THROW(thread.start(), IllegalStateError) << "after it finished";
}

// Priority 3 is used by no other test of this program, so its pool is this test's alone.
TEST_F(QuilThreadTest, TwoBusyTasksMakeASecondWorkerAndIdleWorkersAreReused) {
  constexpr int kPriority = 3;
  // Later checks are relative to these counts, so the test also holds if it is repeated in one
  // process with workers left from before.
  WorkerPoolCounts before = workerPoolCounts(kPriority);
  Gate release;
  std::atomic<DWORD> firstId{0}, secondId{0}, thirdId{0};
  QuilThread first(kPriority, u"Busy", [&] {
    firstId = ::GetCurrentThreadId();
    // Both tasks stay blocked here together, so the second cannot simply reuse the worker of the
    // first.
    release.pass();
  });
  QuilThread second(kPriority, u"Busy", [&] {
    secondId = ::GetCurrentThreadId();
    release.pass();
  });
  first.start();
  second.start();
  // Idle workers are taken first; only the missing ones are made (all of them in a fresh pool).
  const int made = std::max(0, 2 - before.idle);
  // Read directly after the starts, so start itself must have taken or made the worker before it
  // returns.
  WorkerPoolCounts busy = workerPoolCounts(kPriority);
  EXPECT_EQ(busy.created, before.created + made);
  EXPECT_EQ(busy.busy, before.busy + 2);
  EXPECT_EQ(busy.idle, std::max(0, before.idle - 2));
  release.open();
  ASSERT_TRUE(first.join(10000));
  ASSERT_TRUE(second.join(10000));
  EXPECT_NE(firstId.load(), secondId.load());
  // The workers must be idle before the third task starts, or a third worker would be made and the
  // check below would fail.
  EXPECT_TRUE(test::eventually([&] { return workerPoolCounts(kPriority).idle >= 2; }));

  QuilThread third(kPriority, u"Again", [&] { thirdId = ::GetCurrentThreadId(); });
  third.start();
  ASSERT_TRUE(third.join(10000));
  EXPECT_EQ(workerPoolCounts(kPriority).created, before.created + made) << "no third worker";
  EXPECT_TRUE(thirdId == firstId || thirdId == secondId);
}

// Priority 2's pool is this test's alone.
TEST_F(QuilThreadTest, TasksStartedFromManyThreadsEachRunOnce) {
  constexpr int kPriority = 2;
  constexpr int kStarters = 6;
  constexpr int kTasksEach = 60;
  std::atomic<int> runs[kStarters * kTasksEach] = {};
  std::atomic<int> failures{0};
  std::vector<std::shared_ptr<ThreadRecord>> starters;
  for (int s = 0; s < kStarters; ++s) {
    starters.push_back(newThread([&, s] {
      // The vector may relocate its elements as it grows, so tasks that are already running must
      // still be joinable through the relocated objects.
      std::vector<QuilThread> tasks;
      for (int t = 0; t < kTasksEach; ++t) {
        // Gives each task a slot of its own: starter 2, task 5 uses 2 * 60 + 5 = 125. The index is
        // captured by value because it differs on each pass.
        int index = s * kTasksEach + t;
        tasks.emplace_back(kPriority, u"Many", [&runs, index] { ++runs[index]; });
        tasks.back().start();
      }
      for (QuilThread& task : tasks) {
        // Counted rather than asserted, because this runs on a starter thread; the test thread
        // checks the total.
        if (!task.join(20000) || task.state() != QuilThread::kFinished) ++failures;
      }
    }));
    start(starters.back());
  }
  for (auto& starter : starters) ASSERT_TRUE(join(*starter, 60000));
  EXPECT_EQ(failures, 0);
  for (int i = 0; i < kStarters * kTasksEach; ++i) EXPECT_EQ(runs[i], 1) << "task " << i;
  WorkerPoolCounts counts = workerPoolCounts(kPriority);
  // At most one worker per task, 360 in all; reuse can only lower the number.
  EXPECT_LE(counts.created, kStarters * kTasksEach);
  EXPECT_TRUE(test::eventually([&] {
    WorkerPoolCounts now = workerPoolCounts(kPriority);
    return now.busy == 0 && now.idle == now.workers;
  })) << "every worker went back to the pool";
}

TEST_F(QuilThreadTest, AWorkerSleepsUnderItsOwnNameBetweenTasks) {
  std::atomic<ThreadRecord*> worker{nullptr};
  std::u16string nameDuring;
  QuilThread task(8, u"Named", [&] {
    worker = currentThread();
    nameDuring = currentThread()->name;
  });
  task.start();
  ASSERT_TRUE(task.join(10000));
  EXPECT_EQ(nameDuring, u"Main/" + task.name());
  // The worker takes its resting name after the task, so the name is read only once the pool shows
  // it idle.
  ASSERT_TRUE(test::eventually([&] { return workerPoolCounts(8).idle >= 1; }));
  EXPECT_EQ(worker.load()->name, u"Sleeping QuilThread");
  // The record stays registered under its system thread id between tasks.
  EXPECT_EQ(registeredThread(worker.load()->osThreadId), worker.load());
  EXPECT_EQ(::GetThreadPriority(worker.load()->handle), THREAD_PRIORITY_ABOVE_NORMAL)
      << "the pool's priority";
}

TEST_F(QuilThreadTest, RunHereRunsOnTheCallingThreadAsAQuilThread) {
  std::u16string name, label, nestedName;
  ThreadRecord* registered = nullptr;
  runHere([&] {
    name = currentName();
    label = currentLabel();
    registered = registeredThread(::GetCurrentThreadId());
    // The nested call runs within the task that is already current, so it must report the same
    // name.
    runHere([&] { nestedName = currentName(); });
  });
  EXPECT_EQ(name.substr(0, 5), u"Main-");
  EXPECT_EQ(label, u"Main");
  EXPECT_EQ(nestedName, name) << "a nested runHere makes no second QuilThread";
  EXPECT_EQ(registered, currentThread());
  EXPECT_EQ(currentName(), u"Main") << "back to the thread's own name";
  EXPECT_EQ(currentLabel(), u"defbr");
  // The registration lasts only as long as the outer runHere call.
  EXPECT_EQ(registeredThread(::GetCurrentThreadId()), nullptr);
}

// The handlers below capture nothing and hand their findings to the tests through these two
// variables.
std::atomic<int> gUncaught{0};
std::u16string gUncaughtMessage;

TEST_F(QuilThreadTest, AnErrorEscapingATaskIsLoggedAndHandedOnAndTheWorkerLivesOn) {
  test::LogRecorder recorder;
  gUncaught = 0;
  setUncaughtTaskHandler([](const Error& error) {
    gUncaughtMessage = error.message();
    ++gUncaught;
  });
  std::atomic<DWORD> failedOn{0}, nextOn{0};
  QuilThread failing(9, u"Failing", [&] {
    failedOn = ::GetCurrentThreadId();
    throw IoError(u"cannot read");
  });
  failing.start();
  bool finished = failing.join(10000);
  ASSERT_TRUE(test::eventually([] { return workerPoolCounts(9).idle >= 1; }));
  QuilThread next(9, u"Next", [&] { nextOn = ::GetCurrentThreadId(); });
  next.start();
  bool nextFinished = next.join(10000);
  setUncaughtTaskHandler(nullptr);

  ASSERT_TRUE(finished);
  ASSERT_TRUE(nextFinished);
  EXPECT_EQ(gUncaught, 1);
  EXPECT_EQ(gUncaughtMessage, u"cannot read");
  auto records = recorder.withTag(msg::threadTag);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, static_cast<std::uint32_t>(kLogError));
  EXPECT_EQ(records[0].message, u"cannot read");
  EXPECT_EQ(records[0].description, msg::threadTaskError + failing.name());
  EXPECT_EQ(nextOn.load(), failedOn.load()) << "the same worker ran the next task";
}

TEST_F(QuilThreadTest, AnErrorEscapingRunHereIsHandledToo) {
  gUncaught = 0;
  setUncaughtTaskHandler([](const Error& error) {
    gUncaughtMessage = error.message();
    ++gUncaught;
  });
  // A standard exception rather than one of the program's own errors: it must reach the handler as
  // an Error with a message.
  runHere([] { throw std::bad_alloc(); });
  setUncaughtTaskHandler(nullptr);
  EXPECT_EQ(gUncaught, 1);
  EXPECT_EQ(gUncaughtMessage, u"Out of memory");
  // The thread's own label has to return even when the task ends by an exception.
  EXPECT_EQ(currentLabel(), u"defbr");
}

}  // namespace
}  // namespace quil::win::threads
