// Turning Windows error codes into the system's error kinds.
#pragma once

#include <cstdint>
#include <string>

#include "support/errors.h"

namespace quil::win {

// The system's text for an error code (FormatMessageW), trimmed; empty when it has none.
std::u16string systemMessage(std::uint32_t code);

WindowsIoError windowsIoError(std::uint32_t code);
// The error of a call on a named file or stream.
WindowsIoError windowsIoError(std::uint32_t code, std::u16string path);
WindowsError windowsError(std::uint32_t code);

// Raise with the calling thread's last error code; call right after the failing function.
[[noreturn]] void throwLastIoError();
[[noreturn]] void throwLastIoError(const std::u16string& path);
[[noreturn]] void throwLastWindowsError();

}  // namespace quil::win
