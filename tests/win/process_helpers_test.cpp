// The disabled tests here are not tests: they are the helper programs of the process tests,
// run only when a test starts this program with helperCommandLine.
#include "process_helpers.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include "win/client_processes.h"
#include "win/command_line.h"
#include "win/synchronisation.h"
#include "win/wide_text.h"

namespace quil::win::test {

constexpr std::u16string_view kEnvironmentArgument = u"--quil-environment=";

std::u16string helperCommandLine(std::u16string_view name, std::u16string_view environmentName,
                                 const std::optional<std::u16string>& program) {
  return joinCommandLine({program.value_or(moduleFileName()),
                          u"--gtest_filter=DISABLED_ProcessHelper." + std::u16string(name),
                          u"--gtest_also_run_disabled_tests", u"--gtest_brief=1",
                          std::u16string(kEnvironmentArgument) + std::u16string(environmentName)});
}

std::optional<std::u16string> helperEnvironment() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::optional<std::u16string> found;
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    std::u16string argument = fromWide(arguments[i]);
    if (argument.rfind(kEnvironmentArgument, 0) == 0) {
      found = argument.substr(kEnvironmentArgument.size());
    }
  }
  if (arguments != nullptr) ::LocalFree(arguments);
  return found;
}

namespace {

// Holds the client's mutexes, shows no window, and waits to be terminated.
TEST(DISABLED_ProcessHelper, HoldClientMutexes) {
  std::optional<std::u16string> environment = helperEnvironment();
  ASSERT_TRUE(environment);
  ScopedHandle running =
      createMutex(clientRunningMutexName(*environment), nullptr, nullptr, false, false);
  ScopedHandle pid = createMutex(clientProcessMutexName(*environment, ::GetCurrentProcessId()),
                                 nullptr, nullptr, false, false);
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

// Its own file name as moduleFileName reads it, compared with what Windows reports.
TEST(DISABLED_ProcessHelper, ModuleFileName) {
  wchar_t expected[32768];
  DWORD length = ::GetModuleFileNameW(nullptr, expected, 32768);
  EXPECT_EQ(moduleFileName(), fromWide(expected, length));
}

}  // namespace
}  // namespace quil::win::test
