// The Windows message box of the dialog layer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quil::ui {

// MessageBoxW with the text and caption; returns the button pressed (IDOK 1 ... IDNO 7). Without
// a text or a caption nothing is shown and 0 is returned. A failing MessageBoxW raises
// WindowsError.
int messageBox(HWND owner, const std::optional<std::u16string>& text,
               const std::optional<std::u16string>& caption, std::uint32_t type);

}  // namespace quil::ui
