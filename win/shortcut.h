// Shortcut (.lnk) files, made and read through the shell's link objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quil::win {

// Writes the shortcut file `linkPath`; each part is set only when given. A failure raises
// WindowsIoError whose code is the failing HRESULT.
void createShortcut(std::u16string_view linkPath,
                    std::optional<std::u16string_view> workingDirectory,
                    std::optional<std::u16string_view> target,
                    std::optional<std::u16string_view> iconPath, int iconIndex,
                    std::optional<std::u16string_view> arguments);

// The target path a shortcut file holds, as it was set (not resolved: a missing target is no
// failure); none for a link without a path (to a shell item). A file that is no shortcut, or a
// failure of the shell, raises WindowsIoError whose code is the failing HRESULT.
std::optional<std::u16string> shortcutTarget(std::u16string_view linkPath);

}  // namespace quil::win
