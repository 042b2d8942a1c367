// The version resource of a Windows program (RT_VERSION, a VS_VERSIONINFO tree): the texts of
// its string tables, such as "ProductVersion", read on any system.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/quil_buffer.h"

namespace quil::pe {

inline constexpr std::uint16_t kResourceVersion = 16;

// The text `name` of the first string table of "StringFileInfo" that has one; none when no table
// has it. A tree whose blocks leave their parent or the resource, or whose root is no
// "VS_VERSION_INFO", is a FormatError.
std::optional<std::u16string> versionText(const Bytes& resource, std::u16string_view name);

}  // namespace quil::pe
