// The two resources the installer carries in its own executable (RT_RCDATA, language neutral).
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

#include "support/quil_buffer.h"

namespace quil::payload {

inline constexpr std::uint32_t kPayloadResourceId = 10700;
inline constexpr std::uint32_t kSettingsResourceId = 10800;

// The whole resource "#" + identifier of type "#10" where Windows mapped it with the module: no
// byte of it is read or copied here, and it stays valid as long as the module is loaded. A
// missing resource raises WindowsIoError; a null LockResource result IoError "LockResource
// returned NULL".
std::span<const std::uint8_t> lockResource(std::uint32_t identifier);
std::span<const std::uint8_t> lockResource(HMODULE module, std::uint32_t identifier);

// A copy of the whole resource, for resources that are parsed into other values (the settings).
Bytes loadResource(std::uint32_t identifier);
// The same from another loaded module (an executable loaded as a data file, say).
Bytes loadResource(HMODULE module, std::uint32_t identifier);

}  // namespace quil::payload
