// How the process ends when threads fail or the last non-daemon thread ends. Each case runs in a
// child process: this test program again, with one of the disabled child tests selected.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "common/harness.h"
#include "support/errors.h"
#include "tests/win/threads/thread_test_support.h"
#include "win/threads/quil_thread.h"
#include "win/threads/thread_record.h"

namespace quil::win::threads {
namespace {

constexpr UINT kChildFellThrough = 99;

std::optional<std::uint32_t> runChild(const wchar_t* test) {
  wchar_t self[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self, length) +
                         L"\" --gtest_also_run_disabled_tests --gtest_filter=ThreadExitChild." +
                         test;
  return test::runProcess(command, 60000);
}

TEST(ThreadExitTest, ExitCodesOfTheWaysAProcessEnds) {
  const struct {
    const wchar_t* child;
    std::uint32_t exitCode;
  } cases[] = {
      {L"DISABLED_ErrorEscapingAThread", 127},
      {L"DISABLED_ErrorEscapingATask", 127},
      {L"DISABLED_LastNonDaemonThreadEnds", 0},
      {L"DISABLED_ThreadEndsWhileMainLives", kChildFellThrough},
  };
  for (const auto& c : cases) {
    std::optional<std::uint32_t> code = runChild(c.child);
    ASSERT_TRUE(code.has_value()) << "child did not end";
    EXPECT_EQ(*code, c.exitCode);
  }
}

TEST(ThreadExitChild, DISABLED_ErrorEscapingAThread) {
  test::startThreadModel();
  auto thread = newThread([] { throw IoError(u"thread failed"); });
  start(thread);
  join(*thread, 20000);
  ::ExitProcess(kChildFellThrough);
}

TEST(ThreadExitChild, DISABLED_ErrorEscapingATask) {
  test::startThreadModel();
  QuilThread task(5, u"Failing", [] { throw IoError(u"task failed"); });
  task.start();
  task.join(20000);
  ::Sleep(20000);
  ::ExitProcess(kChildFellThrough);
}

// Without the main thread's start-up the test's main thread is a daemon; the started thread is
// made the only non-daemon.
TEST(ThreadExitChild, DISABLED_LastNonDaemonThreadEnds) {
  auto thread = newThread([] {});
  thread->daemon = false;
  start(thread);
  join(*thread, 20000);
  ::Sleep(20000);
  ::ExitProcess(kChildFellThrough);
}

TEST(ThreadExitChild, DISABLED_ThreadEndsWhileMainLives) {
  test::startThreadModel();
  auto thread = newThread([] {});
  start(thread);
  join(*thread, 20000);
  ::ExitProcess(kChildFellThrough);
}

}  // namespace
}  // namespace quil::win::threads
