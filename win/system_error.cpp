/*
 * Builds the exceptions for Windows error codes: systemMessage fetches the text, the factories
 * pair it with the code, and the throwLast functions supply the thread's last error.
 */
#include "win/system_error.h"

#include <windows.h>

#include "win/wide_text.h"

namespace quil::win {

std::u16string systemMessage(std::uint32_t code) {
  wchar_t* buffer = nullptr;
  // Windows allocates the buffer and stores its address through the cast pointer, hence the
  // LocalFree below. Inserts such as %1 stay as they are, since no arguments are passed.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (length != 0 && buffer != nullptr) text = fromWide(buffer, length);
  if (buffer != nullptr) ::LocalFree(buffer);
  // System texts usually end in a line break, which goes here along with other control characters
  // and blanks; a text of blanks only becomes empty.
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return text.substr(begin, end - begin);
}

WindowsIoError windowsIoError(std::uint32_t code) {
  return WindowsIoError(code, systemMessage(code));
}
WindowsIoError windowsIoError(std::uint32_t code, std::u16string path) {
  return WindowsIoError(code, systemMessage(code), std::move(path));
}
WindowsError windowsError(std::uint32_t code) { return WindowsError(code, systemMessage(code)); }

void throwLastIoError() { throw windowsIoError(::GetLastError()); }
void throwLastIoError(const std::u16string& path) {
  // Saved first, because copying the path may allocate memory and change the last error.
  DWORD code = ::GetLastError();
  throw windowsIoError(code, path);
}
void throwLastWindowsError() { throw windowsError(::GetLastError()); }

}  // namespace quil::win
