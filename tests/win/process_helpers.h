// Helper programs of the process tests: this test program started again with a filter that runs
// one of the disabled helper tests (process_helpers_test.cpp) and nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win/processes.h"

namespace quil::win::test {

// The command line that runs helper `name` of this program (or of `program`, a copy of it) with
// the given environment name.
std::u16string helperCommandLine(std::u16string_view name, std::u16string_view environmentName,
                                 const std::optional<std::u16string>& program = std::nullopt);

// The environment name given to a helper; none in an ordinary test run.
std::optional<std::u16string> helperEnvironment();

}  // namespace quil::win::test
