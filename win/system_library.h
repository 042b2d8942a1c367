// The libraries of Windows, taken from the system folder and never found by the search path:
// that path starts with the program's own folder, typically a downloads folder where anyone may
// leave a library of any name, and a library found there runs its code in the program.
#pragma once

#include <windows.h>

#include <string_view>

namespace quil::win {

// Narrows where Windows looks for the libraries loaded from now on (those of the program and
// those that the libraries of Windows load themselves) to the system folder, where the system
// can (SetDefaultDllDirectories); elsewhere it at least takes the current folder out of the
// search (SetDllDirectoryW with the empty text). First thing at start-up, before any library
// is loaded.
void restrictLibrarySearch();

// Loads a library of the system by its file name: from the side-by-side assembly that the
// program's manifest binds it to (the common controls 6), else from the system folder, with
// the library's own imports looked for there first. Null when it cannot be loaded (last error
// set).
HMODULE loadSystemLibrary(std::u16string_view name);

// An address from GetProcAddress as the function type it has (null stays null).
template <typename Function>
Function* functionCast(FARPROC address) {
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(address));
}

}  // namespace quil::win
