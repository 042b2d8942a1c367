// The records at the start of every log: platform, system and process; the build time; which
// strings file reads the log; the system summary.
#include <windows.h>

#include <string>

#include "log/build_constants.h"
#include "log/log_time_text.h"
#include "log/logger.h"
#include "log/system_texts.h"

namespace quil {
namespace {

std::u16string decimal(std::uint64_t value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

}  // namespace

std::u16string obfuscationKeyLine() {
  return u"@#$ Log obfuscation key " + std::u16string(kPlatformId) + u":" +
         std::u16string(kStringsFileName) + u" $#@";
}

void Logger::writeHeader() {
  const std::u16string version = systemVersionText();
  log(u"{%]FY/" + std::u16string(kPlatformId) + u"{%]IYM" + version + u"{%]4k6" +
          decimal(::GetCurrentProcessId()) + u"{%]NizQuilKiln 140619{%]lQoNA",
      kLogInfo, u"pinit");
  log(u"{%]cfs{%]XTy{%]eG6" + formatLogTimeWithZone(buildTime()) + u"{%]GGu{%]FXY", kLogInfo,
      u"pinit");
  log(obfuscationKeyLine(), kLogInfo, u"pinit");
  log(u"{%]LPy" + systemSummaryText(), kLogInfo, u"pinit");
}

}  // namespace quil
