// The process shell of the installer: start-up sequence, flow and top-level error handling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quil::app {

inline constexpr std::u16string_view kFallbackErrorPrefix =
    u"An error occured during installation: ";
inline constexpr std::u16string_view kFallbackCaption = u"Quillavon Streaming Services";

// Arguments without the program path. Never throws; returns the process exit code.
std::uint32_t runInstaller(const std::vector<std::u16string>& arguments);

}  // namespace quil::app
