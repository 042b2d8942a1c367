// Switching the log sinks on and off for a run: what the environment variable QUILLAVON_LOG and
// the switch "logfile" ask for, configuring the sinks, the header, and closing at the end.
#pragma once

#include <optional>
#include <string>

namespace quil {

struct LogSinkChoice {
  bool file = false;
  bool console = false;
  bool crashHandler = true;
};

// `environmentValue` is QUILLAVON_LOG (none when unset); `logfileSwitch` whether "logfile" was given.
LogSinkChoice chooseLogSinks(const std::optional<std::u16string>& environmentValue,
                             bool logfileSwitch);
void configureLogging(const LogSinkChoice& sinks);
void writeLogHeader();
void closeLog();

}  // namespace quil
