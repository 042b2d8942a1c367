#include "win/accounts.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/errors.h"
#include "win/processes.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

TEST(AccountsTest, OwnTokenBelongsToTheUserOfThisProcess) {
  ScopedHandle token = openProcessToken(currentProcess(), TOKEN_QUERY);
  ASSERT_TRUE(token);
  std::vector<std::uint8_t> sid = tokenUserSid(token.get());
  ASSERT_TRUE(::IsValidSid(sid.data()));
  // The buffer must hold the bare SID without spare bytes, because the next test compares two SIDs
  // as whole vectors.
  EXPECT_EQ(sid.size(), ::GetLengthSid(sid.data()));
  AccountName account = accountOfSid(sid);
  wchar_t user[256];
  DWORD length = 256;
  ASSERT_TRUE(::GetUserNameW(user, &length));
  EXPECT_EQ(account.name, fromWide(user));
  EXPECT_FALSE(account.domain.empty());
  // The types are 1 for a token that is not split, 2 for the full and 3 for the limited half of a
  // split one. Type 1 alone does not tell whether the token is elevated, so only 2 and 3 are
  // checked further.
  const std::uint32_t type = tokenElevationType(token.get());
  EXPECT_GE(type, 1u);
  EXPECT_LE(type, 3u);
  // A split token with full rights is elevated; a limited one is not.
  if (type == 2) {
    EXPECT_TRUE(tokenIsElevated(token.get()));
  }
  if (type == 3) {
    EXPECT_FALSE(tokenIsElevated(token.get()));
  }
}

TEST(AccountsTest, DuplicateIsAPrimaryTokenOfTheSameUser) {
  // Duplicating needs TOKEN_DUPLICATE on the source handle; TOKEN_QUERY is there for reading the
  // source's SID afterwards.
  ScopedHandle token = openProcessToken(currentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY);
  ScopedHandle primary =
      duplicateToken(token.get(), TOKEN_ALL_ACCESS, SecurityImpersonation, TokenPrimary);
  ASSERT_TRUE(primary);
  EXPECT_NE(primary.get(), token.get());
  EXPECT_EQ(tokenUserSid(primary.get()), tokenUserSid(token.get()));
  TOKEN_TYPE type{};
  DWORD size = 0;
  ASSERT_TRUE(::GetTokenInformation(primary.get(), TokenType, &type, sizeof type, &size));
  EXPECT_EQ(type, TokenPrimary);
}

TEST(AccountsTest, FailuresRaiseIoErrors) {
  // A token opened only for querying cannot be duplicated.
  ScopedHandle queryOnly = openProcessToken(currentProcess(), TOKEN_QUERY);
  EXPECT_THROW(
      duplicateToken(queryOnly.get(), TOKEN_ALL_ACCESS, SecurityImpersonation, TokenPrimary),
      WindowsIoError);
  // An event is a valid handle of the wrong kind, so these calls get past a null check and fail in
  // Windows itself.
  ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_THROW(openProcessToken(event.get(), TOKEN_QUERY), WindowsIoError);
  EXPECT_THROW(tokenUserSid(event.get()), WindowsIoError);
  EXPECT_THROW(tokenIsElevated(event.get()), WindowsIoError);
  // A well-formed SID that no account has.
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID unknown = nullptr;
  // Builds S-1-5-21-1-2-3-987654: the count 5 takes the first five numbers and ignores the zeros.
  // The bytes are copied into the vector before FreeSid releases them.
  ASSERT_TRUE(::AllocateAndInitializeSid(&authority, 5, 21, 1, 2, 3, 987654, 0, 0, 0, &unknown));
  std::vector<std::uint8_t> sid(static_cast<std::uint8_t*>(unknown),
                                static_cast<std::uint8_t*>(unknown) + ::GetLengthSid(unknown));
  ::FreeSid(unknown);
  EXPECT_THROW(accountOfSid(sid), IoError);
}

}  // namespace
}  // namespace quil::win
