/*
 * Gives each named severity its fixed display name; an unnamed one prints the whole level in
 * decimal, markers included, so 7 bits of severity never hide the value passed.
 */
#include "logging/log_record.h"

namespace quil::logging {

std::u16string levelName(std::uint32_t level) {
  switch (severityOf(level)) {
    case kLogError:
      return u"ERROR";
    case kLogWarning:
      return u"WARNING";
    case kLogProblem:
      return u"PROBLEM";
    case kLogInfo:
      return u"INFO";
    case kLogDebug:
      return u"DEBUG";
    case kLogUnimportant:
      return u"UNIMPORTANT";
    default:
      break;
  }
  std::u16string name = u"UNDEFINED(";
  for (char c : std::to_string(level)) name += static_cast<char16_t>(c);
  return name + u")";
}

}  // namespace quil::logging
