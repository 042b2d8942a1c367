// Switching the log sinks on for a run and off at its end: what the environment variable
// QUILLAVON_LOG and the switch "logfile" ask for, and the sinks the `Logger` gets from that.
#pragma once

#include <optional>
#include <string>

#include "logging/file_log_settings.h"

namespace quil::logging {

class Logger;

struct LogSinkChoice {
  bool file = false;
  bool console = false;
  bool crashHandler = true;
};

// `environmentValue` is QUILLAVON_LOG (none when unset): "file" and "console" switch the sinks on,
// "nohandler" keeps the crash handler out (case-sensitive substrings); `logfileSwitch` whether
// "logfile" was given, which switches the file sink on as well.
LogSinkChoice chooseLogSinks(const std::optional<std::u16string>& environmentValue,
                             bool logfileSwitch);

// Sets the console flag, makes the file sink from `file` when it is given and enabled (this opens
// the first file), and enables logging when either sink is on.
void applyLogSinks(Logger& logger, bool consoleEnabled, const FileLogSettings* file);

}  // namespace quil::logging
