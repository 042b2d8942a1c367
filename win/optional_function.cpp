#include "win/optional_function.h"

#include <map>
#include <string>

#include "win/system_error.h"
#include "win/threads/monitor.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

win::threads::Monitor gLibrariesMonitor{u"optional libraries"};

// Library name to its handle; null for a library that failed to load.
std::map<std::string, HMODULE>& libraries() {
  static auto* loaded = new std::map<std::string, HMODULE>();
  return *loaded;
}

HMODULE optionalLibrary(const char* library) {
  win::threads::MonitorLock lock(gLibrariesMonitor);
  auto [entry, added] = libraries().try_emplace(library, nullptr);
  if (added) {
    // A library the process already has is used as it is; any other comes from its assembly or
    // from the system folder, never from the folder the installer was started from.
    entry->second = ::GetModuleHandleA(library);
    if (!entry->second) {
      std::u16string name;
      for (const char* c = library; *c; ++c)
        name += static_cast<char16_t>(static_cast<unsigned char>(*c));
      entry->second = win::loadSystemLibrary(name);
    }
  }
  return entry->second;
}

}  // namespace

FARPROC optionalFunction(const char* library, const char* function) {
  HMODULE module = optionalLibrary(library);
  FARPROC address = module ? ::GetProcAddress(module, function) : nullptr;
  if (!address) ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return address;
}

HMODULE loadLibrary(const std::optional<std::u16string>& name) {
  if (!name) return nullptr;
  HMODULE module = ::LoadLibraryW(wide(*name));
  if (!module) throwLastIoError();
  return module;
}

}  // namespace quil::win
