// The process status functions of Windows (psapi), looked up at run time: importing them ties
// the program either to kernel32's "K32" names, which only Windows 7 and later have, or to
// psapi.dll, which older systems do not count among their known libraries (a psapi.dll beside
// the program would be loaded instead). Each behaves as the Windows function of the same name;
// when that cannot be found it fails with ERROR_CALL_NOT_IMPLEMENTED.
#pragma once

#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

namespace quil::win::psapi {

// Looks all of them up now: the crash handling uses them and must not have to load a library.
void findFunctions();

bool enumProcesses(DWORD* ids, DWORD bytes, DWORD* bytesReturned);
bool enumProcessModules(HANDLE process, HMODULE* modules, DWORD bytes, DWORD* bytesNeeded);
bool getModuleInformation(HANDLE process, HMODULE module, MODULEINFO* info, DWORD size);
DWORD getModuleBaseName(HANDLE process, HMODULE module, wchar_t* name, DWORD size);
DWORD getModuleFileNameEx(HANDLE process, HMODULE module, wchar_t* name, DWORD size);
bool getProcessMemoryInfo(HANDLE process, PROCESS_MEMORY_COUNTERS* counters, DWORD size);

}  // namespace quil::win::psapi
