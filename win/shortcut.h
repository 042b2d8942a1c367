// Shortcut (.lnk) files, made through the shell's link objects.
#pragma once

#include <optional>
#include <string_view>

namespace quil::win {

// Writes the shortcut file `linkPath`; each part is set only when given. A failure raises
// WindowsIoError whose code is the failing HRESULT.
void createShortcut(std::u16string_view linkPath,
                    std::optional<std::u16string_view> workingDirectory,
                    std::optional<std::u16string_view> target,
                    std::optional<std::u16string_view> iconPath, int iconIndex,
                    std::optional<std::u16string_view> arguments);

}  // namespace quil::win
