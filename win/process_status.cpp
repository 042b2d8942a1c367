/*
 * Resolves six psapi functions by name once and passes calls on to them. The first use of
 * `functions` fills a static table of pointers that later calls share; `findFunctions` only brings
 * that step forward. Each wrapper hands its pointer and arguments to `call`, which turns a null
 * pointer into an ordinary failure, so callers treat a function that was not found like one that
 * failed.
 */
#include "win/process_status.h"

#include "win/optional_function.h"

namespace quil::win::psapi {
namespace {

using EnumProcessesFunction = BOOL WINAPI(DWORD*, DWORD, DWORD*);
using EnumProcessModulesFunction = BOOL WINAPI(HANDLE, HMODULE*, DWORD, DWORD*);
using GetModuleInformationFunction = BOOL WINAPI(HANDLE, HMODULE, MODULEINFO*, DWORD);
using ModuleNameFunction = DWORD WINAPI(HANDLE, HMODULE, LPWSTR, DWORD);
using GetProcessMemoryInfoFunction = BOOL WINAPI(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);

// psapi.dll has every one of them on every Windows (from Windows 7 on, as forwarders to
// kernel32).
template <typename Function>
Function* find(const char* name) {
  return optionalFunction<Function>("psapi.dll", name);
}

struct Functions {
  EnumProcessesFunction* enumProcesses = find<EnumProcessesFunction>("EnumProcesses");
  EnumProcessModulesFunction* enumProcessModules =
      find<EnumProcessModulesFunction>("EnumProcessModules");
  GetModuleInformationFunction* getModuleInformation =
      find<GetModuleInformationFunction>("GetModuleInformation");
  ModuleNameFunction* getModuleBaseName = find<ModuleNameFunction>("GetModuleBaseNameW");
  ModuleNameFunction* getModuleFileNameEx = find<ModuleNameFunction>("GetModuleFileNameExW");
  GetProcessMemoryInfoFunction* getProcessMemoryInfo =
      find<GetProcessMemoryInfoFunction>("GetProcessMemoryInfo");
};

// The member initializers of Functions run at the first call, while C++ makes other threads wait.
// A name not found then stays null for the rest of the run, as nothing looks it up again.
const Functions& functions() {
  static const Functions found;
  return found;
}

// The function's answer, or that of a failed call when the function was not found.
template <typename Result, typename... Parameters, typename... Arguments>
Result call(Result(WINAPI* function)(Parameters...), Arguments... arguments) {
  // `Result{}` is FALSE or 0, the value with which these functions report failure. With two
  // separate parameter packs the pointer alone fixes the signature, and the arguments are
  // converted to it here.
  if (function) return function(arguments...);
  ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return Result{};
}

}  // namespace

void findFunctions() { functions(); }

bool enumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned) {
  return call(functions().enumProcesses, ids, bytes, bytesReturned) != FALSE;
}

bool enumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* bytesNeeded) {
  return call(functions().enumProcessModules, process, modules, bytes, bytesNeeded) != FALSE;
}

bool getModuleInformation(HANDLE process, HMODULE module, MODULEINFO* info, DWORD size) {
  return call(functions().getModuleInformation, process, module, info, size) != FALSE;
}

// The length passes through unchanged instead of becoming a bool; 0 is the failure value.
DWORD getModuleBaseName(HANDLE process, HMODULE module, wchar_t* name, DWORD size) {
  return call(functions().getModuleBaseName, process, module, name, size);
}

DWORD getModuleFileNameEx(HANDLE process, HMODULE module, wchar_t* name, DWORD size) {
  return call(functions().getModuleFileNameEx, process, module, name, size);
}

bool getProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD size) {
  return call(functions().getProcessMemoryInfo, process, counters, size) != FALSE;
}

}  // namespace quil::win::psapi
