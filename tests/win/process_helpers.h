// Helper programs of the process tests: this test program started again with a filter that runs
// one of the disabled helper tests (the process_helpers_test.cpp files of tests/win/ and
// tests/footprint/) and nothing else.
#pragma once

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <optional>
#include <string>
#include <string_view>

#include "win/command_line.h"
#include "win/processes.h"
#include "win/wide_text.h"

namespace quil::win::test {

inline constexpr std::u16string_view kHelperEnvironmentArgument = u"--quil-environment=";

// The command line that runs helper `name` of this program (or of `program`, a copy of it) with
// the given environment name.
inline std::u16string helperCommandLine(
    std::u16string_view name, std::u16string_view environmentName,
    const std::optional<std::u16string>& program = std::nullopt) {
  return joinCommandLine(
      {program.value_or(moduleFileName()),
       u"--gtest_filter=DISABLED_ProcessHelper." + std::u16string(name),
       u"--gtest_also_run_disabled_tests", u"--gtest_brief=1",
       std::u16string(kHelperEnvironmentArgument) + std::u16string(environmentName)});
}

// The environment name given to a helper; none in an ordinary test run.
inline std::optional<std::u16string> helperEnvironment() {
  int count = 0;
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::optional<std::u16string> found;
  for (int i = 1; arguments != nullptr && i < count; ++i) {
    std::u16string argument = fromWide(arguments[i]);
    if (argument.rfind(kHelperEnvironmentArgument, 0) == 0) {
      found = argument.substr(kHelperEnvironmentArgument.size());
    }
  }
  if (arguments != nullptr) ::LocalFree(arguments);
  return found;
}

}  // namespace quil::win::test
