// Environment variables of the process and their expansion in texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quil::win {

// The value of a variable; none for no name and for a variable that is missing or empty.
std::optional<std::u16string> environmentVariable(std::optional<std::u16string_view> name);

// The text with each "%NAME%" of a set variable replaced by its value (unknown names stay as
// they are). Raises WindowsError when Windows refuses; gives the text back unchanged when the
// result does not settle after 10 enlargements of the buffer.
std::u16string expandEnvironment(std::u16string_view text);

}  // namespace quil::win
