/*
 * Formats the Windows version that GetVersionExW reports, alone or within a one-line summary.
 */
#include "log/system_texts.h"

#include <windows.h>

#include "win/wide_text.h"

namespace quil {
namespace {

std::u16string decimal(unsigned long value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

}  // namespace

std::u16string systemVersionText() {
  // The size tells GetVersionExW which structure it was given and must be set before the call.
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!::GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info))) return u"";
#pragma GCC diagnostic pop
  // Version 6.1, build 7601, platform 2 with "Service Pack 1" gives "6.1.7601.2.Service Pack 1";
  // without a service pack the text ends in the dot.
  return decimal(info.dwMajorVersion) + u"." + decimal(info.dwMinorVersion) + u"." +
         decimal(info.dwBuildNumber) + u"." + decimal(info.dwPlatformId) + u"." +
         win::fromWide(info.szCSDVersion);
}

std::u16string systemSummaryText() { return u"OS name: , is 64-bit: false, version: " + systemVersionText(); }

}  // namespace quil
