// quil-probe: what the screen tests need from the Windows side.
//   quil-probe window-text CAPTION   prints the text of the message box with that caption (its
//                                    static control), UTF-8, or exits 1 when there is none
//   quil-probe hold FILE RELEASE     holds FILE open for reading, sharing reading only (as a
//                                    program that reads it would), until the file RELEASE exists
//   quil-probe pending               prints what Windows is to rename or delete at its next
//                                    restart, one "source<TAB>target" line each, UTF-8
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

int windowText(const wchar_t* caption) {
  HWND box = ::FindWindowW(L"#32770", caption);
  if (box == nullptr) return 1;
  wchar_t text[4096] = {};
  ::GetDlgItemTextW(box, 0xFFFF, text, 4096);
  std::fputs(utf8(text).c_str(), stdout);
  return 0;
}

int hold(const wchar_t* file, const wchar_t* release) {
  HANDLE held = ::CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "quil-probe: cannot open the file (error %lu)\n", ::GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  while (::GetFileAttributesW(release) == INVALID_FILE_ATTRIBUTES) ::Sleep(50);
  ::CloseHandle(held);
  return 0;
}

int pending() {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return 1;
  }
  DWORD size = 0;
  std::wstring value;
  if (::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) ==
      ERROR_SUCCESS) {
    value.assign(size / sizeof(wchar_t), L'\0');
    ::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                       reinterpret_cast<BYTE*>(value.data()), &size);
  }
  ::RegCloseKey(key);
  std::size_t at = 0;
  while (at < value.size()) {
    std::size_t sourceEnd = value.find(L'\0', at);
    if (sourceEnd == std::wstring::npos || sourceEnd == at) break;
    std::size_t targetEnd = value.find(L'\0', sourceEnd + 1);
    if (targetEnd == std::wstring::npos) targetEnd = value.size();
    std::printf("%s\t%s\n", utf8(value.substr(at, sourceEnd - at)).c_str(),
                utf8(value.substr(sourceEnd + 1, targetEnd - sourceEnd - 1)).c_str());
    at = targetEnd + 1;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"window-text" && argc == 3) return windowText(argv[2]);
  if (command == L"hold" && argc == 4) return hold(argv[2], argv[3]);
  if (command == L"pending" && argc == 2) return pending();
  std::fputs("usage: quil-probe window-text CAPTION | hold FILE RELEASE | pending\n", stderr);
  return 2;
}
