// What system the installer runs on: the Windows version, a readable name, whether Windows is
// 64-bit; recorded at start-up for the log.
#pragma once

#include <cstdint>
#include <string>

namespace quil::win {

struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platformId = 0;
  std::u16string servicePack;               // may be empty
  std::uint8_t productType = 0;             // 1 = workstation
  std::uint16_t processorArchitecture = 0;  // 9 = x64
};

struct OsInfo {
  OsVersion version;
  bool is64Bit = false;
};

constexpr std::uint8_t kWorkstation = 1;
constexpr std::uint16_t kArchitectureX64 = 9;

// Sets the timer resolution to 1 ms, reads the system's version (WindowsError when that fails)
// and logs the code page, the user's interface language and the system's name. Once at start-up.
void initSystemInfo();

// The running system, read on first use.
const OsInfo& osInfo();

// "Windows 7 64", "Windows Server 2008 R2", ...; logs the product type and architecture for 5.2.
std::u16string osName(const OsInfo& info);
// major.minor.build.platformId.servicePack: "6.1.7601.2.Service Pack 1", "6.2.9200.2.".
std::u16string versionText(const OsInfo& info);
// "OS name: " + name + ", is 64-bit: " + true/false + ", version: " + version text.
std::u16string osSummary(const OsInfo& info);

}  // namespace quil::win
