// Command-line quoting by the rules that CommandLineToArgvW reverses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil::win {

// Unchanged when the text has no space, control character or quote; otherwise enclosed in
// double quotes, with backslashes before quotes and at the end doubled as the rules require.
std::u16string quoteArgument(std::u16string_view text);

// Each text through quoteArgument, joined with single spaces.
std::u16string joinCommandLine(const std::vector<std::u16string>& texts);

// One switch as an argument: "-" + name, and ":" + value when there is a value (also an empty
// one). Not quoted.
std::u16string switchArgument(std::u16string_view name,
                              const std::optional<std::u16string_view>& value = std::nullopt);

}  // namespace quil::win
