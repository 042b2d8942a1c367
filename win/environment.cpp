#include "win/environment.h"

#include <windows.h>

#include "win/wide_text.h"

namespace quil::win {

std::optional<std::u16string> environmentVariable(const std::u16string& name) {
  std::u16string value(64, u'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD length = ::GetEnvironmentVariableW(wide(name), wideMutable(value),
                                             static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::u16string();
    }
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

}  // namespace quil::win
