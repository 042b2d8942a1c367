// Access tokens and the accounts they belong to. Failures raise WindowsIoError.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/scoped_handle.h"

namespace quil::win {

struct AccountName {
  std::u16string name;
  std::u16string domain;
};

ScopedHandle openProcessToken(HANDLE process, std::uint32_t access);
// TokenElevation: whether the token carries the administrators' full rights.
bool tokenIsElevated(HANDLE token);
// TokenElevationType: 1 default (no split token), 2 full, 3 limited.
std::uint32_t tokenElevationType(HANDLE token);
// A copy of the SID of the token's user.
std::vector<std::uint8_t> tokenUserSid(HANDLE token);
// LookupAccountSidW on the local computer; a failure, an empty name or an empty domain raises.
AccountName accountOfSid(const std::vector<std::uint8_t>& sid);
// DuplicateTokenEx with the given access, impersonation level and token type.
ScopedHandle duplicateToken(HANDLE token, std::uint32_t access, SECURITY_IMPERSONATION_LEVEL level,
                            TOKEN_TYPE type);

}  // namespace quil::win
