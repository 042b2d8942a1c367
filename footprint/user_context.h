// The per-user context of a run: where per-user registry data lives and whose folders are used.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace quil::footprint {

struct UserContext {
  HKEY root = HKEY_CURRENT_USER;
  std::optional<std::u16string> userKeyPath;  // none: keys are opened directly under the root
  HANDLE userToken = nullptr;                 // null: the running process's own user
};

}  // namespace quil::footprint
