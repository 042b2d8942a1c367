// The user's temporary folder and unique temporary file names in a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quil::win {

// The temporary folder as Windows reports it, ending with a backslash.
std::u16string tempDirectory();

// A new name "<prefix><hex digits>.TMP" in `folder`; with `unique` 0 Windows picks the digits
// and creates the empty file itself. None when the folder or the prefix is missing.
std::optional<std::u16string> tempFileName(std::optional<std::u16string_view> folder,
                                           std::optional<std::u16string_view> prefix,
                                           std::uint32_t unique);

}  // namespace quil::win
