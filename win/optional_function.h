// Windows functions that older Windows versions lack, and those of libraries that are not always
// loaded from the system folder, looked up at run time instead of imported; loading libraries
// by name.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "win/system_library.h"

namespace quil::win {

// The address of `function` in `library` (an already loaded module, else loaded once with
// win::loadSystemLibrary and kept; a failed load is remembered and not tried again), or null
// with the last error set to ERROR_CALL_NOT_IMPLEMENTED when the library or the function is
// missing. Callers keep the address they got.
FARPROC optionalFunction(const char* library, const char* function);

template <typename Function>
Function* optionalFunction(const char* library, const char* function) {
  return win::functionCast<Function>(optionalFunction(library, function));
}

// LoadLibraryW; null for no name; WindowsIoError when the library cannot be loaded.
HMODULE loadLibrary(const std::optional<std::u16string>& name);

}  // namespace quil::win
