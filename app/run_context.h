// What the top-level error handling needs to know about the run so far.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/run_mode.h"

namespace quil::app {

struct RunContext {
  // The run's mode once the switches have been read; until then an interactive run.
  RunMode mode;
  // Set by the flow once the settings resource has been read: shows "ErrorDuringInstallation"
  // in the user's language. Until then the English fallback box is used.
  std::function<void(std::u16string_view errorText)> showLocalizedError;
};

}  // namespace quil::app
