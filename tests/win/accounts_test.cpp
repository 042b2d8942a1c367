#include "win/accounts.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/log_recorder.h"
#include "support/errors.h"
#include "support/message_codes.h"
#include "win/desktop_user.h"
#include "win/processes.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

TEST(AccountsTest, OwnTokenBelongsToTheUserOfThisProcess) {
  ScopedHandle token = openProcessToken(currentProcess(), TOKEN_QUERY);
  ASSERT_TRUE(token);
  std::vector<std::uint8_t> sid = tokenUserSid(token.get());
  ASSERT_TRUE(::IsValidSid(sid.data()));
  EXPECT_EQ(sid.size(), ::GetLengthSid(sid.data()));
  AccountName account = accountOfSid(sid);
  wchar_t user[256];
  DWORD length = 256;
  ASSERT_TRUE(::GetUserNameW(user, &length));
  EXPECT_EQ(account.name, fromWide(user));
  EXPECT_FALSE(account.domain.empty());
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
  ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_THROW(openProcessToken(event.get(), TOKEN_QUERY), WindowsIoError);
  EXPECT_THROW(tokenUserSid(event.get()), WindowsIoError);
  EXPECT_THROW(tokenIsElevated(event.get()), WindowsIoError);
  // A well-formed SID that no account has.
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID unknown = nullptr;
  ASSERT_TRUE(::AllocateAndInitializeSid(&authority, 5, 21, 1, 2, 3, 987654, 0, 0, 0, &unknown));
  std::vector<std::uint8_t> sid(static_cast<std::uint8_t*>(unknown),
                                static_cast<std::uint8_t*>(unknown) + ::GetLengthSid(unknown));
  ::FreeSid(unknown);
  EXPECT_THROW(accountOfSid(sid), IoError);
}

bool hasFullRights() {
  ScopedHandle own = openProcessToken(currentProcess(), TOKEN_QUERY);
  return tokenIsElevated(own.get()) && tokenElevationType(own.get()) == 2;
}

std::u16string ownAccountName() {
  ScopedHandle own = openProcessToken(currentProcess(), TOKEN_QUERY);
  return accountOfSid(tokenUserSid(own.get())).name;
}

std::vector<std::u16string> desktopUserMessages(const quil::test::LogRecorder& log) {
  std::vector<std::u16string> found;
  for (const auto& record : log.withTag(msg::userTag)) found.push_back(record.message);
  return found;
}

TEST(DesktopUserTest, ElevationIsLoggedFirst) {
  ScopedHandle own = openProcessToken(currentProcess(), TOKEN_QUERY);
  const bool elevated = tokenIsElevated(own.get());
  const std::uint32_t type = tokenElevationType(own.get());
  quil::test::LogRecorder log;
  ScopedHandle token = findDesktopUserToken();
  std::vector<std::u16string> messages = desktopUserMessages(log);
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[0], msg::installerTokenElevated +
                             std::u16string(elevated ? u"true" : u"false") + msg::elevationType +
                             std::u16string(1, static_cast<char16_t>(u'0' + type)));
  if (!elevated || type != 2) {
    EXPECT_FALSE(token);
    EXPECT_EQ(messages, (std::vector<std::u16string>{messages[0], msg::noFullAdministratorRights}));
  }
}

// The installer runs with full rights (as under Wine) and the desktop's shell window belongs to
// this same account: no restart.
TEST(DesktopUserTest, ShellOfTheSameAccountGivesNoToken) {
  if (!hasFullRights()) GTEST_SKIP() << "only with full administrator rights";
  if (::FindWindowW(L"Progman", nullptr) != nullptr) GTEST_SKIP() << "a shell runs already";
  // A stand-in shell window, made by this process.
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"Progman";
  ASSERT_TRUE(::RegisterClassW(&windowClass));
  HWND shell = ::CreateWindowExW(0, L"Progman", L"Program Manager", WS_OVERLAPPED, 0, 0, 10, 10,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(shell, nullptr);
  quil::test::LogRecorder log;
  EXPECT_FALSE(findDesktopUserToken());
  ::DestroyWindow(shell);
  ::UnregisterClassW(L"Progman", windowClass.hInstance);
  std::vector<std::u16string> messages = desktopUserMessages(log);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], msg::lookingForDesktopUserToken);
  EXPECT_EQ(messages[2],
            msg::alreadyDesktopUser + ownAccountName() + msg::alreadyDesktopUserNoRestart);
}

TEST(DesktopUserTest, NoShellWindowGivesNoToken) {
  if (!hasFullRights()) GTEST_SKIP() << "only with full administrator rights";
  if (::FindWindowW(L"Progman", nullptr) != nullptr) GTEST_SKIP() << "a shell runs";
  quil::test::LogRecorder log;
  EXPECT_FALSE(findDesktopUserToken());
  std::vector<quil::test::RecordedLog> records = log.withTag(msg::userTag);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].message, msg::lookingForDesktopUserToken);
  EXPECT_EQ(records[2].description, msg::desktopUserTokenNotFound);
  EXPECT_EQ(records[2].level, static_cast<std::uint32_t>(kLogInfo));
  EXPECT_EQ(records[2].message.rfind(u"[1168] ", 0), 0u);
}

}  // namespace
}  // namespace quil::win
