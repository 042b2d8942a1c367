/*
 * Reads and expands environment variables by calling Windows with a growing buffer until the text
 * fits.
 */
#include "win/environment.h"

#include <windows.h>

#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {

std::optional<std::u16string> environmentVariable(std::optional<std::u16string_view> name) {
  if (!name) return std::nullopt;
  const std::u16string variable(*name);
  std::u16string value(30, u'\0');
  for (;;) {
    DWORD length = ::GetEnvironmentVariableW(wide(variable), wideMutable(value),
                                             static_cast<DWORD>(value.size()));
    // Windows returns 0 for a missing variable and for an empty value alike.
    if (length == 0) return std::nullopt;
    // On success the length excludes the terminating zero: 29 characters fit the first buffer of
    // 30, while 30 characters report 31 and cause another round.
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    // Too small: the answer is the room needed, terminating zero included.
    value.assign(length, u'\0');
  }
}

std::u16string expandEnvironment(std::u16string_view text) {
  std::u16string source(text);
  // One more than the input for the terminating zero.
  DWORD size = static_cast<DWORD>(source.size()) + 1;
  for (int enlargement = 0; enlargement <= 10; ++enlargement) {
    std::u16string buffer(size, u'\0');
    DWORD needed = ::ExpandEnvironmentStringsW(wide(source), wideMutable(buffer), size);
    if (needed == 0) throwLastWindowsError();
    // Here the count includes the terminating zero, so equality still fits and one character is
    // cut off.
    if (needed <= size) {
      buffer.resize(needed - 1);
      return buffer;
    }
    size = needed;
  }
  return source;
}

}  // namespace quil::win
