// The records at the start of every log: platform, system and process; the build time; which
// strings file reads the log; the system summary.
#include <windows.h>

#include <string>

#include "log/build_constants.h"
#include "log/logger.h"
#include "support/date_format.h"
#include "support/decimal_text.h"
#include "win/system_info.h"

namespace quil {
std::u16string obfuscationKeyLine() {
  return u"@#$ Log obfuscation key " + std::u16string(kPlatformId) + u":" +
         std::u16string(kStringsFileName) + u" $#@";
}

void Logger::writeHeader() {
  const win::OsInfo& system = win::osInfo();
  const std::u16string version = win::versionText(system);
  log(u"{%]FY/" + std::u16string(kPlatformId) + u"{%]IYM" + version + u"{%]4k6" +
          decimalText(::GetCurrentProcessId()) + u"{%]NizQuilKiln 140619{%]lQoNA",
      kLogInfo, u"pinit");
  log(u"{%]cfs{%]XTy{%]eG6" + formatDate(buildTime(), kTimeZonePattern) + u"{%]GGu{%]FXY", kLogInfo,
      u"pinit");
  log(obfuscationKeyLine(), kLogInfo, u"pinit");
  log(u"{%]LPy" + win::osSummary(system), kLogInfo, u"pinit");
}

}  // namespace quil
