// Environment variables of the process.
#pragma once

#include <optional>
#include <string>

namespace quil::win {

// The value of a variable, or none when it is not set.
std::optional<std::u16string> environmentVariable(const std::u16string& name);

}  // namespace quil::win
