// Windows functions that older Windows versions lack, looked up at run time instead of imported,
// and loading libraries by name.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace quil::win {

// The address of `function` in `library` (an already loaded module, else loaded once from the
// system folder and kept; a failed load
// is remembered and not tried again), or null with the last error set to
// ERROR_CALL_NOT_IMPLEMENTED when the library or the function is missing. Callers keep the
// address they got.
FARPROC optionalFunction(const char* library, const char* function);

template <typename Function>
Function* optionalFunction(const char* library, const char* function) {
  return reinterpret_cast<Function*>(
      reinterpret_cast<void (*)()>(optionalFunction(library, function)));
}

// Loads a library of the system from the system folder (not by the search path, so that a
// library of the same name beside the installer is never taken); null when it cannot be loaded.
HMODULE loadSystemLibrary(std::u16string_view name);

// LoadLibraryW; null for no name; WindowsIoError when the library cannot be loaded.
HMODULE loadLibrary(const std::optional<std::u16string>& name);

}  // namespace quil::win
