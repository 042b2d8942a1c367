// The two resources the installer carries in its own executable (RT_RCDATA, language neutral).
#pragma once

#include <windows.h>

#include <cstdint>

#include "support/quil_buffer.h"

namespace quil::resources {

inline constexpr std::uint32_t kPayloadResourceId = 10700;
inline constexpr std::uint32_t kSettingsResourceId = 10800;

// A copy of the whole resource "#" + identifier of type "#10". A missing resource raises
// WindowsIoError; a null LockResource result IoError "LockResource returned NULL".
Bytes loadResource(std::uint32_t identifier);
// The same from another loaded module (an executable loaded as a data file, say).
Bytes loadResource(HMODULE module, std::uint32_t identifier);

}  // namespace quil::resources
