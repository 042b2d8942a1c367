// Text in a test's messages as a reader sees it. GoogleTest prints a UTF-16 string with every
// character beyond ASCII as an escape; `narrow` gives the text itself, as UTF-8, for the
// messages a test streams after an expectation.
#pragma once

#include <string>
#include <string_view>

#include "support/text_codecs.h"

namespace quil::test {

inline std::string narrow(std::u16string_view text) { return encodeUtf8String(text); }

#ifdef _WIN32
// Windows' wide text is UTF-16 too.
inline std::string narrow(std::wstring_view text) {
  return narrow(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
#endif

}  // namespace quil::test
