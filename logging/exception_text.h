// The text form of an error inside log records and error messages: the kind, the message, the
// captured call stack and the name of the stack map.
#pragma once

#include <string>

#include "support/errors.h"

namespace quil::logging {

inline constexpr std::u16string_view kDeobfuscationLine =
    u"(Deobfuscation file: win32_i386_ansi:setupwinnative-1406191.kilnmap)\r\n";

std::u16string exceptionText(const Error& error);

}  // namespace quil::logging
