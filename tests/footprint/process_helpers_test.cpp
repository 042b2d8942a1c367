// The disabled tests here are not tests: they are the helper programs of the client process
// tests, run only when a test starts this program with helperCommandLine.
#include "tests/win/process_helpers.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "footprint/client_processes.h"
#include "win/synchronisation.h"

namespace quil::footprint::test {
namespace {

using win::test::helperEnvironment;

// Holds the client's mutexes, shows no window, and waits to be terminated.
TEST(DISABLED_ProcessHelper, HoldClientMutexes) {
  std::optional<std::u16string> environment = helperEnvironment();
  ASSERT_TRUE(environment);
  win::ScopedHandle running =
      win::createMutex(clientRunningMutexName(*environment), nullptr, nullptr, false, false);
  win::ScopedHandle pid =
      win::createMutex(clientProcessMutexName(*environment, ::GetCurrentProcessId()), nullptr,
                       nullptr, false, false);
  ASSERT_TRUE(running.valid() && pid.valid());
  ::Sleep(60000);
  ::ExitProcess(99);
}

// Exits with 10 when it got the installer lock of the environment, 20 when another holds it.
TEST(DISABLED_ProcessHelper, AcquireInstallerMutex) {
  std::optional<std::u16string> environment = helperEnvironment();
  ASSERT_TRUE(environment);
  ::ExitProcess(acquireInstallerMutex(*environment) ? 10 : 20);
}

}  // namespace
}  // namespace quil::footprint::test
