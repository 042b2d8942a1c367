#include "win/system_library.h"

#include <atomic>
#include <string>

namespace quil::win {
namespace {

// Set once the search for libraries is the system folder alone.
std::atomic<bool> gSearchRestricted{false};

const wchar_t* wideText(const std::u16string& text) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// kernel32 is loaded into every process before its first instruction: looking a function up in
// it loads nothing.
template <typename Function>
Function* kernelFunction(const char* name) {
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  return functionCast<Function>(kernel ? ::GetProcAddress(kernel, name) : nullptr);
}

// Whether the process's activation context (its manifest) binds the library to an assembly.
// Windows 2000 has no activation contexts.
bool boundSideBySide(const std::u16string& name) {
  using FindActCtxSectionStringFunction =
      BOOL WINAPI(DWORD, const GUID*, ULONG, LPCWSTR, PACTCTX_SECTION_KEYED_DATA);
  static auto* const findActCtxSectionString =
      kernelFunction<FindActCtxSectionStringFunction>("FindActCtxSectionStringW");
  if (!findActCtxSectionString) return false;
  ACTCTX_SECTION_KEYED_DATA data{};
  data.cbSize = sizeof data;
  return findActCtxSectionString(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                 wideText(name), &data) != FALSE;
}

}  // namespace

void restrictLibrarySearch() {
  // Windows 8, and Windows Vista and 7 with the update that brought it.
  using SetDefaultDllDirectoriesFunction = BOOL WINAPI(DWORD);
  auto* setDefaultDllDirectories =
      kernelFunction<SetDefaultDllDirectoriesFunction>("SetDefaultDllDirectories");
  if (setDefaultDllDirectories && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    gSearchRestricted = true;
    return;
  }
  // Windows XP SP1 and later: the folder the program was started from stays first in the
  // search, so loadSystemLibrary names the system folder itself.
  using SetDllDirectoryFunction = BOOL WINAPI(LPCWSTR);
  auto* setDllDirectory = kernelFunction<SetDllDirectoryFunction>("SetDllDirectoryW");
  if (setDllDirectory) setDllDirectory(L"");
}

HMODULE loadSystemLibrary(std::u16string_view name) {
  std::u16string text(name);
  // Windows takes such a library from the assembly, never from a folder of the search.
  if (boundSideBySide(text)) return ::LoadLibraryW(wideText(text));
  wchar_t folder[MAX_PATH];
  UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::u16string path(reinterpret_cast<const char16_t*>(folder), length);
  path += u'\\';
  path += text;
  // Without the narrowed search, the libraries that this one imports would be looked for in
  // the program's folder first; LOAD_WITH_ALTERED_SEARCH_PATH starts from the library's own.
  DWORD flags = gSearchRestricted ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH;
  return ::LoadLibraryExW(wideText(path), nullptr, flags);
}

}  // namespace quil::win
