#include "app/run_installer.h"

#include <windows.h>

#include <new>

#include "app/exit_code.h"
#include "app/installation_flow.h"
#include "app/run_context.h"
#include "footprint/switch_names.h"
#include "logging/crash_handler.h"
#include "logging/log_control.h"
#include "logging/logger.h"
#include "support/decimal_text.h"
#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "win/environment.h"
#include "win/wide_text.h"

namespace quil::app {
namespace {

// A failure that is not one of the system's kinds still gets the system's text form.
class ForeignError : public Error {
 public:
  explicit ForeignError(std::u16string message) : Error(std::move(message)) {}
  int typeNumber() const override { return 1000; }
};

// The log keeps the whole exception text with its call stack; a person is shown the error's
// kind and message only.
void reportTopLevelError(const Error& error, const RunContext& context) {
  logError(error, std::nullopt, std::nullopt);
  std::u16string text = errorSummary(error);
  if (context.showLocalizedError) {
    context.showLocalizedError(text);
  } else if (!context.mode.silent) {
    std::u16string message = std::u16string(kFallbackErrorPrefix) + text;
    std::u16string caption(kFallbackCaption);
    ::MessageBoxW(nullptr, win::wide(message), win::wide(caption), MB_OK);
  }
}

// Turns whatever escaped into an Error and reports it; must not throw itself.
void reportCurrentException(const RunContext& context) noexcept {
  try {
    try {
      throw;
    } catch (const Error& error) {
      reportTopLevelError(error, context);
    } catch (const std::bad_alloc&) {
      reportTopLevelError(OutOfMemoryError(u"Out of memory"), context);
    } catch (const std::exception& error) {
      reportTopLevelError(ForeignError(decodeUtf8(std::string_view(error.what()))), context);
    } catch (...) {
      reportTopLevelError(ForeignError(u"Unknown failure"), context);
    }
  } catch (...) {
    // Reporting failed too (no memory for the box); the exit code still tells.
  }
}

// The run's last record: its exit code and what it means, so that a log tells the outcome.
void logOutcome(std::uint32_t exitCode) noexcept {
  try {
    log(msg::runEndsWithExitCode + decimalText(exitCode) +
            std::u16string(exitCodeMeaning(exitCode)),
        kLogInfo, u"pexit");
  } catch (...) {
    // No memory for the record; the exit code still tells.
  }
}

}  // namespace

std::uint32_t runInstaller(const std::vector<std::u16string>& arguments) {
  std::uint32_t exitCode = toProcessExitCode(ExitCode::kUnexpectedError);
  RunContext context;
  try {
    SwitchMap switches = parseSwitches(arguments);
    logging::LogSinkChoice sinks = logging::chooseLogSinks(
        win::environmentVariable(u"QUILLAVON_LOG"), switches.has(footprint::kSwitchLogFile));
    context.mode = deriveRunMode(switches);
    if (sinks.crashHandler) logging::installCrashHandler();
    logging::logger().configure(sinks.file, sinks.console);
    logging::logger().writeHeader();
    exitCode = runFlow(switches, context.mode, context);
  } catch (...) {
    exitCode = toProcessExitCode(ExitCode::kUnexpectedError);
    reportCurrentException(context);
  }
  logOutcome(exitCode);
  try {
    logging::logger().close();
  } catch (...) {
  }
  return exitCode;
}

}  // namespace quil::app
