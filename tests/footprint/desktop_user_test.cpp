// Whose desktop the installer runs on: the elevation it logs first, and no token of another user
// where the shell is this account's or where there is no shell.
#include "footprint/desktop_user.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/log_recorder.h"
#include "support/message_codes.h"
#include "win/accounts.h"
#include "win/processes.h"

namespace quil::footprint {
namespace {

// Type 2 is TokenElevationTypeFull, the administrator half of a split token. An elevated token
// that was never split has another type and gives false, so the two tests that ask this are
// skipped there.
bool hasFullRights() {
  win::ScopedHandle own = win::openProcessToken(win::currentProcess(), TOKEN_QUERY);
  return win::tokenIsElevated(own.get()) && win::tokenElevationType(own.get()) == 2;
}

std::u16string ownAccountName() {
  win::ScopedHandle own = win::openProcessToken(win::currentProcess(), TOKEN_QUERY);
  return win::accountOfSid(win::tokenUserSid(own.get())).name;
}

// Keeps only the lines with the desktop user tag, so that log lines of other code cannot shift the
// indexes the tests below use.
std::vector<std::u16string> desktopUserMessages(const quil::test::LogRecorder& log) {
  std::vector<std::u16string> found;
  for (const auto& record : log.withTag(msg::userTag)) found.push_back(record.message);
  return found;
}

TEST(DesktopUserTest, ElevationIsLoggedFirst) {
  win::ScopedHandle own = win::openProcessToken(win::currentProcess(), TOKEN_QUERY);
  const bool elevated = win::tokenIsElevated(own.get());
  const std::uint32_t type = win::tokenElevationType(own.get());
  quil::test::LogRecorder log;
  win::ScopedHandle token = findDesktopUserToken();
  std::vector<std::u16string> messages = desktopUserMessages(log);
  ASSERT_GE(messages.size(), 2u);
  // The type is written as a single digit: type 2 gives u'0' + 2 = u'2'.
  EXPECT_EQ(messages[0], msg::installerTokenElevated +
                             std::u16string(elevated ? u"true" : u"false") + msg::elevationType +
                             std::u16string(1, static_cast<char16_t>(u'0' + type)));
  // Without full rights the search stops after two messages, the elevation checked above and the
  // reason. The number is exact here, not a minimum.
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
  // A non-fatal check, so the window and its class are removed even when it fails; the fatal check
  // of the message count waits until after that.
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
  // Whole records instead of message texts, since the last one is also checked for its description
  // and level.
  std::vector<quil::test::RecordedLog> records = log.withTag(msg::userTag);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].message, msg::lookingForDesktopUserToken);
  EXPECT_EQ(records[2].description, msg::desktopUserTokenNotFound);
  EXPECT_EQ(records[2].level, static_cast<std::uint32_t>(kLogInfo));
  // rfind from position 0 tests for a prefix: the code in brackets is fixed, the text after it is
  // left open.
  EXPECT_EQ(records[2].message.rfind(u"[1168] ", 0), 0u);
}

}  // namespace
}  // namespace quil::footprint
