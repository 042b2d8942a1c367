#include "log/log_control.h"

namespace quil {

// The sinks themselves come with the log file and console layer; until then no record is kept
// and only the crash-handler choice ("nohandler") is read.
LogSinkChoice chooseLogSinks(const std::optional<std::u16string>& environmentValue, bool) {
  LogSinkChoice choice;
  choice.crashHandler =
      !environmentValue || environmentValue->find(u"nohandler") == std::u16string::npos;
  return choice;
}

void configureLogging(const LogSinkChoice&) {}
void writeLogHeader() {}
void closeLog() {}

}  // namespace quil
