// The icons of the installer's windows, at the sizes the system's metrics ask for where the
// common controls can say so.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quil::ui {

// Icon resource `resourceId` of `instance`, large (ICON_BIG) or small (ICON_SMALL). Uses
// LoadIconMetric of the common controls when it exists (a failing HRESULT raises a WindowsError
// of its low 16 bits), else LoadIconW for both sizes (null raises the Windows error).
HICON loadIcon(HINSTANCE instance, std::uint16_t resourceId, bool large);

}  // namespace quil::ui
