/*
 * Opens, duplicates and queries access tokens, turning a failed Windows call into an exception.
 * New tokens come back in a ScopedHandle, while the queries only borrow the handle they are given.
 * Finding a user's account takes two steps: tokenUserSid copies the SID out of the token, and
 * accountOfSid looks that copy up.
 */
#include "win/accounts.h"

#include "support/errors.h"
#include "win/system_error.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

constexpr DWORD kAccountNameRoom = 256;

// The bytes of one token information class; Windows tells the size it needs.
std::vector<std::uint8_t> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  // The first call has no buffer and serves only to fill in the size, so its failure is ignored.
  // If no size comes back, the buffer still gets 4 bytes and the second call reports the real
  // error.
  DWORD needed = 0;
  ::GetTokenInformation(token, kind, nullptr, 0, &needed);
  std::vector<std::uint8_t> bytes(needed == 0 ? 4 : needed);
  if (!::GetTokenInformation(token, kind, bytes.data(), static_cast<DWORD>(bytes.size()),
                             &needed)) {
    throwLastIoError();
  }
  return bytes;
}

// Fits only classes whose value is a single DWORD, as TokenElevation and TokenElevationType are.
DWORD tokenNumber(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
  DWORD value = 0;
  DWORD size = 0;
  if (!::GetTokenInformation(token, kind, &value, sizeof value, &size)) throwLastIoError();
  return value;
}

}  // namespace

ScopedHandle openProcessToken(HANDLE process, std::uint32_t access) {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(process, access, &token)) throwLastIoError();
  return ScopedHandle(token);
}

bool tokenIsElevated(HANDLE token) { return tokenNumber(token, TokenElevation) != 0; }

std::uint32_t tokenElevationType(HANDLE token) { return tokenNumber(token, TokenElevationType); }

std::vector<std::uint8_t> tokenUserSid(HANDLE token) {
  std::vector<std::uint8_t> user = tokenInformation(token, TokenUser);
  // This pointer leads into the buffer `user`, which is freed on return, so the SID itself has to
  // be copied out.
  PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  if (!::IsValidSid(sid)) throw windowsIoError(ERROR_INVALID_SID);
  std::vector<std::uint8_t> copy(::GetLengthSid(sid));
  if (!::CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) throwLastIoError();
  return copy;
}

AccountName accountOfSid(const std::vector<std::uint8_t>& sid) {
  wchar_t name[kAccountNameRoom] = {};
  wchar_t domain[kAccountNameRoom] = {};
  DWORD nameLength = kAccountNameRoom;
  DWORD domainLength = kAccountNameRoom;
  SID_NAME_USE use = SidTypeUnknown;
  // Both lengths count characters, including the terminating null. A longer name makes the call
  // fail and raises instead of being cut off.
  if (!::LookupAccountSidW(nullptr, const_cast<std::uint8_t*>(sid.data()), name, &nameLength,
                           domain, &domainLength, &use)) {
    throwLastIoError();
  }
  AccountName account{fromWide(name), fromWide(domain)};
  if (account.name.empty() || account.domain.empty()) {
    throw IoError(u"The account of the user has no name or no domain");
  }
  return account;
}

ScopedHandle duplicateToken(HANDLE token, std::uint32_t access, SECURITY_IMPERSONATION_LEVEL level,
                            TOKEN_TYPE type) {
  HANDLE duplicate = nullptr;
  if (!::DuplicateTokenEx(token, access, nullptr, level, type, &duplicate)) throwLastIoError();
  return ScopedHandle(duplicate);
}

}  // namespace quil::win
