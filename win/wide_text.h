// The one place where the system's UTF-16 text meets the Win32 `wchar_t` API.
#pragma once

#include <string>
#include <string_view>

namespace quil::win {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide characters are UTF-16 code units");

// A zero-terminated wide view of a text (valid while the text lives).
inline const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline wchar_t* wideMutable(std::u16string& text) {
  return reinterpret_cast<wchar_t*>(text.data());
}

inline std::u16string fromWide(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}
inline std::u16string fromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

}  // namespace quil::win
