#include "win/system_info.h"

#include <windows.h>

#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "win/optional_function.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// A 32-bit program on 64-bit Windows runs under WOW64.
bool computeIs64Bit() {
#ifdef _WIN64
  return true;
#else
  using IsWow64ProcessFunction = BOOL WINAPI(HANDLE, PBOOL);
  // Looked up at run time, so the program also starts on a Windows without the function.
  static auto* isWow64Process =
      optionalFunction<IsWow64ProcessFunction>("Kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  // A missing function or a failed call counts as 32-bit; wow64 is looked at only after the call
  // succeeded.
  return isWow64Process && isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
#endif
}

std::uint16_t processorArchitecture() {
  using GetNativeSystemInfoFunction = void WINAPI(LPSYSTEM_INFO);
  // Under WOW64, GetSystemInfo describes an x86 processor; the native function names the real one.
  // The older call serves only where the native one is missing.
  static auto* getNativeSystemInfo =
      optionalFunction<GetNativeSystemInfoFunction>("Kernel32.dll", "GetNativeSystemInfo");
  SYSTEM_INFO info{};
  if (getNativeSystemInfo) {
    getNativeSystemInfo(&info);
  } else {
    ::GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

OsVersion readOsVersion() {
  OSVERSIONINFOEXW info{};
  // Windows tells the structure's version by its size. The extended one is needed for
  // wProductType: 20 bytes of numbers, 256 of service pack text and 8 of trailing fields make 284.
  static_assert(sizeof(info) == 284);
  info.dwOSVersionInfoSize = sizeof(info);
  if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) throwLastWindowsError();
  OsVersion version;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.platformId = info.dwPlatformId;
  version.servicePack = fromWide(info.szCSDVersion);
  version.productType = info.wProductType;
  version.processorArchitecture = processorArchitecture();
  return version;
}

// As an upper bound it admits every minor version, as in the Windows NT row.
constexpr std::uint32_t kAnyNumber = 0xFFFFFFFF;

// The names of the systems, first matching row wins.
struct OsNameRow {
  enum Condition { kAny, kWorkstation, kWorkstationX64 };
  std::uint32_t majorFrom, majorTo, minorFrom, minorTo;
  Condition condition;
  const char16_t* name;
  bool suffix64;  // " 64" on 64-bit Windows
};

// Order matters: within one version the row with a condition must stand before the kAny row, which
// would otherwise match workstations as well.
constexpr OsNameRow kOsNames[] = {
    {6, 6, 0, 0, OsNameRow::kWorkstation, u"Windows Vista", false},
    {6, 6, 0, 0, OsNameRow::kAny, u"Windows Server Longhorn", false},
    {6, 6, 1, 1, OsNameRow::kWorkstation, u"Windows 7", true},
    {6, 6, 1, 1, OsNameRow::kAny, u"Windows Server 2008 R2", false},
    {6, 6, 2, 2, OsNameRow::kWorkstation, u"Windows 8", true},
    {6, 6, 2, 2, OsNameRow::kAny, u"Windows Server 2012", false},
    {5, 5, 0, 0, OsNameRow::kAny, u"Windows 2000", false},
    {5, 5, 1, 1, OsNameRow::kAny, u"Windows XP", false},
    {5, 5, 2, 2, OsNameRow::kWorkstationX64, u"Windows XP Professional x64", false},
    {5, 5, 2, 2, OsNameRow::kAny, u"Windows Server 2003", false},
    {0, 4, 0, kAnyNumber, OsNameRow::kAny, u"Windows NT", false},
    // 5.3 and above, 6.3 and above, 7 and above.
};

}  // namespace

const OsInfo& osInfo() {
  // The initialisation is thread-safe. If readOsVersion raises, nothing is kept and the next call
  // tries again.
  static const OsInfo info{readOsVersion(), computeIs64Bit()};
  return info;
}

void initSystemInfo() {
  // The timer resolution begins with the first reading of the clock or the first sleep
  // (win/threads/multimedia_timer.h): a run that never waits does without loading winmm.
  const OsInfo& info = osInfo();
  log(msg::ansiCodePage + decimalText(::GetACP()) + msg::userInterfaceLanguage +
          decimalText(::GetUserDefaultLangID()) + msg::operatingSystem + osName(info),
      kLogInfo, msg::systemInfoTag);
}

std::u16string osName(const OsInfo& info) {
  const OsVersion& v = info.version;
  if (v.major == 5 && v.minor == 2) {
    log(msg::productType + decimalText(v.productType) + msg::processorArchitecture +
            decimalText(v.processorArchitecture),
        kLogInfo, msg::osNameTag);
  }
  for (const OsNameRow& row : kOsNames) {
    if (v.major < row.majorFrom || v.major > row.majorTo) continue;
    if (v.minor < row.minorFrom || v.minor > row.minorTo) continue;
    bool workstation = v.productType == kWorkstation;
    if (row.condition == OsNameRow::kWorkstation && !workstation) continue;
    if (row.condition == OsNameRow::kWorkstationX64 &&
        !(workstation && v.processorArchitecture == kArchitectureX64)) {
      continue;
    }
    std::u16string name = row.name;
    if (row.suffix64 && info.is64Bit) name += u" 64";
    return name;
  }
  return u"Unknown Windows";
}

std::u16string versionText(const OsInfo& info) {
  const OsVersion& v = info.version;
  // Without a service pack the text ends in a dot, as in "6.1.7601.2.".
  return decimalText(v.major) + u"." + decimalText(v.minor) + u"." + decimalText(v.build) + u"." +
         decimalText(v.platformId) + u"." + v.servicePack;
}

std::u16string osSummary(const OsInfo& info) {
  return u"OS name: " + osName(info) + u", is 64-bit: " + (info.is64Bit ? u"true" : u"false") +
         u", version: " + versionText(info);
}

}  // namespace quil::win
