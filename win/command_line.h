// Command-line quoting by the rules that CommandLineToArgvW reverses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quil::win {

// Unchanged when the text has no space, control character or quote; otherwise enclosed in
// double quotes, with backslashes before quotes and at the end doubled as the rules require.
std::u16string quoteArgument(std::u16string_view text);

// Each text through quoteArgument, joined with single spaces.
std::u16string joinCommandLine(const std::vector<std::u16string>& texts);

}  // namespace quil::win
