// The text work the benchmark's own programs share: UTF-8 into UTF-16 and a line split at a
// separator.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace bench {

inline std::wstring fromUtf8(const std::string& text) {
  if (text.empty()) return {};
  int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// The parts of `line` between the separators (one part more than separators).
template <typename Text>
std::vector<Text> split(const Text& line, typename Text::value_type separator) {
  std::vector<Text> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = line.find(separator, start);
    parts.push_back(line.substr(start, end == Text::npos ? Text::npos : end - start));
    if (end == Text::npos) return parts;
    start = end + 1;
  }
}

}  // namespace bench
