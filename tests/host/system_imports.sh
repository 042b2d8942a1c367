# The installer and the client launcher import nothing that Windows XP lacks: Windows does not
# start a program that imports a function its DLLs do not have, and Wine, whatever system it
# reports, has them all. The functions that older systems lack, those of libraries that
# Windows does not always take from the system folder (winmm, psapi), and those of the COM
# library, which only shortcuts need, are looked up at run time instead (those listed second),
# never imported. The list names what a mingw-w64 program of ours
# may pull in: Windows Vista, 7 and 8 functions of the DLLs the programs use (the "K32" process
# functions of kernel32 are Windows 7's).
set -euo pipefail
: "${QUIL_OUT:?}"
newer_than_xp=(
  GetTickCount64 InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared
  ReleaseSRWLockExclusive ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
  WakeConditionVariable WakeAllConditionVariable InitOnceInitialize InitOnceExecuteOnce
  InitOnceBeginInitialize InitOnceComplete FlsAlloc FlsFree FlsGetValue FlsSetValue
  GetFinalPathNameByHandleW GetFileInformationByHandleEx SetFileInformationByHandle
  CreateSymbolicLinkW CancelIoEx CancelSynchronousIo QueryFullProcessImageNameW GetErrorMode
  SetThreadErrorMode GetThreadErrorMode GetLocaleInfoEx GetUserDefaultLocaleName
  GetSystemDefaultLocaleName LCIDToLocaleName LocaleNameToLCID CompareStringEx LCMapStringEx
  GetDateFormatEx GetTimeFormatEx GetNumberFormatEx IsValidLocaleName ResolveLocaleName
  GetCurrentProcessorNumber GetLogicalProcessorInformationEx CreateEventExW CreateMutexExW
  CreateSemaphoreExW CreateWaitableTimerExW GetProductInfo GetSystemTimePreciseAsFileTime
  CreateFile2 CopyFile2 GetOverlappedResultEx SetFileCompletionNotificationModes
  CreateThreadpoolWork SubmitThreadpoolWork CloseThreadpoolWork CreateThreadpoolTimer
  SetThreadStackGuarantee Wow64DisableWow64FsRedirection Wow64RevertWow64FsRedirection
  SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory
  RegDeleteTreeW RegGetValueW RegSetKeyValueW RegDeleteKeyValueW RegCopyTreeW RegDeleteKeyExW
  RegLoadMUIStringW EventRegister EventWrite EventUnregister
  SetProcessDPIAware IsProcessDPIAware ChangeWindowMessageFilter ChangeWindowMessageFilterEx
  ShutdownBlockReasonCreate AddClipboardFormatListener GetDpiForWindow
  SHCreateItemFromParsingName SHGetStockIconInfo LoadIconWithScaleDown TaskDialog
  TaskDialogIndirect CoGetApartmentType
)
looked_up=(CreateProcessWithTokenW LoadIconMetric IsWow64Process GetNativeSystemInfo
           SHGetKnownFolderPath SetDllDirectoryW FindActCtxSectionStringW timeBeginPeriod
           timeGetTime EnumProcesses EnumProcessModules GetModuleInformation GetModuleBaseNameW
           GetModuleFileNameExW GetProcessMemoryInfo
           CoInitialize CoUninitialize CoCreateInstance CoTaskMemFree)
failed=0
for exe in QuillavonSetup QuillavonClient; do
  imports=$(i686-w64-mingw32-objdump -p "$QUIL_OUT/win/$exe.exe" |
    sed -n '/^The Import Tables/,/^The /p' | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print $3}')
  [ -n "$imports" ] || { echo "FAIL: $exe: no imports read" >&2; exit 1; }
  found=0
  for name in $imports; do
    if [[ $name == K32* ]] || printf '%s\n' "${newer_than_xp[@]}" | grep -qx "$name"; then
      echo "FAIL: $exe imports $name, which Windows XP lacks" >&2
      found=1
    elif printf '%s\n' "${looked_up[@]}" | grep -qx "$name"; then
      echo "FAIL: $exe imports $name, which is to be looked up at run time" >&2
      found=1
    fi
  done
  [ "$found" = 0 ] && echo "$exe: $(wc -w <<<"$imports") imports, none newer than Windows XP"
  failed=$((failed | found))
done
exit "$failed"
