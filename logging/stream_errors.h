// The I/O error of a write that moved fewer bytes than asked, for the console streams and the
// log files.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/decimal_text.h"
#include "support/errors.h"

namespace quil::logging {

// name + ": wrote " + written + " of " + total + " bytes"
inline IoError shortWriteError(std::u16string_view name, std::int64_t written, std::int64_t total) {
  return IoError(std::u16string(name) + u": wrote " + decimalText(written) + u" of " +
                 decimalText(total) + u" bytes");
}

}  // namespace quil::logging
