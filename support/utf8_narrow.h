// A minimal UTF-16 to UTF-8 conversion for diagnostics (std::exception::what, tool output).
// The system's own codecs, with their exact rules, live in the text codec unit.
#pragma once

#include <string>
#include <string_view>

namespace quil {

std::string toUtf8Narrow(std::u16string_view text);
std::u16string fromUtf8Narrow(std::string_view text);

}  // namespace quil
