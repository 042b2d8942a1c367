// The functions of the COM library (ole32) the program calls, looked up when first used rather
// than imported: a run that makes no shortcut never loads ole32 and the libraries it brings
// with it (under Wine a seventh of the time of a run that ends at once).
#pragma once

#include <windows.h>
// objbase.h after the types of windows.h.
#include <objbase.h>

namespace quil::win {

// As CoInitialize(nullptr); HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED) when the library
// or the function cannot be found.
HRESULT coInitialize();
void coUninitialize();
// As CoCreateInstance; the same failure as coInitialize when the function is missing.
HRESULT coCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                         void** object);
// As CoTaskMemFree (nothing for null).
void coTaskMemFree(void* memory);

}  // namespace quil::win
