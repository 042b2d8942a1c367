/*
 * Forwards each call to the ole32 function of the same name, looked up on first use; where it is
 * missing, the HRESULT functions report kMissing and the others do nothing.
 */
#include "win/com_functions.h"

#include "win/optional_function.h"

namespace quil::win {
namespace {

constexpr const char* kLibrary = "ole32.dll";
const HRESULT kMissing = HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED);

template <typename Function>
Function* find(const char* name) {
  return optionalFunction<Function>(kLibrary, name);
}

}  // namespace

HRESULT coInitialize() {
  // The static keeps the result of the single look-up, null included, so a missing function is not
  // searched for again.
  static auto* const function = find<decltype(::CoInitialize)>("CoInitialize");
  return function ? function(nullptr) : kMissing;
}

void coUninitialize() {
  static auto* const function = find<decltype(::CoUninitialize)>("CoUninitialize");
  if (function) function();
}

HRESULT coCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID interfaceId,
                         void** object) {
  static auto* const function = find<decltype(::CoCreateInstance)>("CoCreateInstance");
  // The output is cleared so that a caller never reads an uninitialised pointer after the failure.
  if (!function) {
    *object = nullptr;
    return kMissing;
  }
  return function(classId, outer, context, interfaceId, object);
}

void coTaskMemFree(void* memory) {
  // Tested before the look-up, so freeing null does not load the library.
  if (memory == nullptr) return;
  static auto* const function = find<decltype(::CoTaskMemFree)>("CoTaskMemFree");
  if (function) function(memory);
}

}  // namespace quil::win
