#include "win/optional_function.h"

#include <map>
#include <string>

#include "support/threads/monitor.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

threads::Monitor gLibrariesMonitor{u"optional libraries"};

// Library name to its handle; null for a library that failed to load.
std::map<std::string, HMODULE>& libraries() {
  static auto* loaded = new std::map<std::string, HMODULE>();
  return *loaded;
}

HMODULE optionalLibrary(const char* library) {
  threads::MonitorLock lock(gLibrariesMonitor);
  auto [entry, added] = libraries().try_emplace(library, nullptr);
  if (added) entry->second = ::LoadLibraryA(library);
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
