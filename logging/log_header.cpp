// The records at the start of every log: platform, system and process; the build time; which
// strings file reads the log; the system summary.
#include <windows.h>

#include <string>

#include "logging/build_constants.h"
#include "logging/logger.h"
#include "support/date_format.h"
#include "support/decimal_text.h"
#include "support/message_codes.h"
#include "win/system_info.h"

namespace quil::logging {
std::u16string obfuscationKeyLine() {
  return u"@#$ Log obfuscation key " + std::u16string(kPlatformId) + u":" +
         std::u16string(kStringsFileName) + u" $#@";
}

void Logger::writeHeader() {
  const win::OsInfo& system = win::osInfo();
  const std::u16string version = win::versionText(system);
  log(msg::headerPlatform + std::u16string(kPlatformId) + msg::headerWindowsVersion + version +
          msg::headerProcessId + decimalText(::GetCurrentProcessId()) + msg::headerRuntime +
          u"QuilKiln 140619" + msg::headerHttpLog + u"NA",
      kLogInfo, u"pinit");
  log(std::u16string(msg::headerInstaller) + msg::headerProgramName + msg::headerBuilt +
          formatDate(buildTime(), kTimeZonePattern) + msg::headerRelease + msg::headerEnd,
      kLogInfo, u"pinit");
  log(obfuscationKeyLine(), kLogInfo, u"pinit");
  log(msg::headerSystem + win::osSummary(system), kLogInfo, u"pinit");
}

}  // namespace quil::logging
