// quil-probe window-text CAPTION: prints the text of the message box with that caption (its
// static control), UTF-8, or exits 1 when there is none.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
std::string utf8(const std::wstring& text) {
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || std::wstring(argv[1]) != L"window-text") {
    std::fputs("usage: quil-probe window-text CAPTION\n", stderr);
    return 2;
  }
  HWND box = ::FindWindowW(L"#32770", argv[2]);
  if (box == nullptr) return 1;
  wchar_t text[4096] = {};
  ::GetDlgItemTextW(box, 0xFFFF, text, 4096);
  std::fputs(utf8(text).c_str(), stdout);
  return 0;
}
