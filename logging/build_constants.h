// Constants of this build that appear in log headers and exception texts.
#pragma once

#include <cstdint>
#include <string_view>

#include "logging/build_release.h"

namespace quil::logging {

// This program's release ("1406191"), which package managers and Add/Remove Programs show as its
// version.
inline constexpr std::u16string_view kRelease = u"" QUIL_RELEASE;

inline constexpr std::u16string_view kPlatformId = u"win32_i386_ansi";
inline constexpr std::u16string_view kProgramName = u"setupwinnative";
// The file that maps the message codes of this build to readable texts.
inline constexpr std::u16string_view kStringsFileName = u"setupwinnative-1406191.strings";
inline constexpr std::u16string_view kStackMapFileName = u"setupwinnative-1406191.kilnmap";
// This build's message texts are codes that the strings file turns back into text.
inline constexpr bool kMessageTextsCoded = true;
// When this build was made: ms since 1970-01-01 00:00 UTC, whole seconds (SOURCE_DATE_EPOCH, else
// the time of the last commit).
std::int64_t buildTime();

}  // namespace quil::logging
