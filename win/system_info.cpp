#include "win/system_info.h"

#include <windows.h>
#include <mmsystem.h>

#include <stdexcept>

#include "support/log_target.h"
#include "support/text_codecs.h"
#include "win/optional_function.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

std::u16string decimal(std::uint64_t value) { return decodeUtf8(std::to_string(value)); }

// A 32-bit program on 64-bit Windows runs under WOW64.
bool computeIs64Bit() {
#ifdef _WIN64
  return true;
#else
  using IsWow64ProcessFunction = BOOL WINAPI(HANDLE, PBOOL);
  static auto* isWow64Process =
      optionalFunction<IsWow64ProcessFunction>("Kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  return isWow64Process && isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
#endif
}

std::uint16_t processorArchitecture() {
  using GetNativeSystemInfoFunction = void WINAPI(LPSYSTEM_INFO);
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

}  // namespace

const OsInfo& osInfo() {
  static const OsInfo info{readOsVersion(), computeIs64Bit()};
  return info;
}

void initSystemInfo() {
  ::timeBeginPeriod(1);
  const OsInfo& info = osInfo();
  log(u"{%]576" + decimal(::GetACP()) + u"{%]bvZ" + decimal(::GetUserDefaultLangID()) + u"{%]mv8" +
          osName(info),
      kLogInfo, u"{%]y51");
}

std::u16string osName(const OsInfo& info) {
  const OsVersion& v = info.version;
  bool workstation = v.productType == kWorkstation;
  std::u16string bits = info.is64Bit ? u" 64" : u"";
  if (v.major == 6) {
    switch (v.minor) {
      case 0: return workstation ? u"Windows Vista" : u"Windows Server Longhorn";
      case 1: return workstation ? u"Windows 7" + bits : u"Windows Server 2008 R2";
      case 2: return workstation ? u"Windows 8" + bits : u"Windows Server 2012";
      default: return u"Unknown Windows";
    }
  }
  if (v.major == 5) {
    switch (v.minor) {
      case 0: return u"Windows 2000";
      case 1: return u"Windows XP";
      case 2:
        log(u"{%]YuY" + decimal(v.productType) + u"{%]CfI" + decimal(v.processorArchitecture),
            kLogInfo, u"{%]eTP");
        return workstation && v.processorArchitecture == kArchitectureX64
                   ? u"Windows XP Professional x64"
                   : u"Windows Server 2003";
      default: return u"Unknown Windows";
    }
  }
  return v.major < 5 ? u"Windows NT" : u"Unknown Windows";
}

std::u16string versionText(const OsInfo& info) {
  const OsVersion& v = info.version;
  return decimal(v.major) + u"." + decimal(v.minor) + u"." + decimal(v.build) + u"." +
         decimal(v.platformId) + u"." + v.servicePack;
}

std::u16string osSummary(const OsInfo& info) {
  return u"OS name: " + osName(info) + u", is 64-bit: " + (info.is64Bit ? u"true" : u"false") +
         u", version: " + versionText(info);
}

}  // namespace quil::win
