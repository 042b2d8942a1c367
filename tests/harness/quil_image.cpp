// quil-image: what Windows itself makes of a program file, for the tests of the build engineers'
// tools.
//   quil-image resources FILE             every resource Windows finds: "type name language size"
//                                         with numbers in decimal, names in quotes
//   quil-image resource FILE TYPE ID OUT  writes the bytes of the language-neutral resource
//   quil-image trust FILE                 WinVerifyTrust's verdict on the file's signature:
//                                         "trust=0x" and the result in hexadecimal
// Exit code 0 when Windows answered (also for a failed verdict), 1 when the file could not be
// loaded or the resource is missing, 2 for a bad command line.
#include <windows.h>
// After windows.h.
#include <softpub.h>
#include <wintrust.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string keyText(LPCWSTR key) {
  if (IS_INTRESOURCE(key)) return std::to_string(reinterpret_cast<ULONG_PTR>(key));
  std::string text = "\"";
  for (const wchar_t* c = key; *c; ++c) text += static_cast<char>(*c < 128 ? *c : '?');
  return text + "\"";
}

struct Listing {
  HMODULE module;
  LPCWSTR type = nullptr;
  LPCWSTR name = nullptr;
};

BOOL CALLBACK onLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR) {
  HRSRC found = ::FindResourceExW(module, type, name, language);
  DWORD size = found ? ::SizeofResource(module, found) : 0;
  const void* data = found ? ::LockResource(::LoadResource(module, found)) : nullptr;
  std::printf("%s %s %u %lu%s\n", keyText(type).c_str(), keyText(name).c_str(), language,
              static_cast<unsigned long>(size), data || size == 0 ? "" : " (not loaded)");
  return TRUE;
}

BOOL CALLBACK onName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR) {
  ::EnumResourceLanguagesW(module, type, name, onLanguage, 0);
  return TRUE;
}

BOOL CALLBACK onType(HMODULE module, LPWSTR type, LONG_PTR) {
  ::EnumResourceNamesW(module, type, onName, 0);
  return TRUE;
}

int trust(const wchar_t* file) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  LONG result = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  std::printf("trust=0x%08lx\n", static_cast<unsigned long>(result));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"trust" && argc == 3) return trust(argv[2]);
  bool list = command == L"resources" && argc == 3;
  bool extract = command == L"resource" && argc == 6;
  if (!list && !extract) {
    std::fputs("usage: quil-image resources FILE | resource FILE TYPE ID OUT | trust FILE\n",
               stderr);
    return 2;
  }
  HMODULE module = ::LoadLibraryExW(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::fprintf(stderr, "quil-image: cannot load the file (error %lu)\n", ::GetLastError());
    return 1;
  }
  int result = 0;
  if (list) {
    ::EnumResourceTypesW(module, onType, 0);
  } else {
    LPCWSTR type = MAKEINTRESOURCEW(std::wcstoul(argv[3], nullptr, 10));
    LPCWSTR name = MAKEINTRESOURCEW(std::wcstoul(argv[4], nullptr, 10));
    HRSRC found = ::FindResourceExW(module, type, name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    const void* data = found ? ::LockResource(::LoadResource(module, found)) : nullptr;
    FILE* out = data ? _wfopen(argv[5], L"wb") : nullptr;
    if (out == nullptr || std::fwrite(data, 1, ::SizeofResource(module, found), out) !=
                              ::SizeofResource(module, found)) {
      std::fputs("quil-image: the resource is missing or cannot be written\n", stderr);
      result = 1;
    }
    if (out) std::fclose(out);
  }
  ::FreeLibrary(module);
  std::fflush(stdout);
  return result;
}
