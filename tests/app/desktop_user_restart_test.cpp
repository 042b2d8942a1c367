#include "app/desktop_user_restart.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/log_recorder.h"
#include "support/errors.h"
#include "support/message_codes.h"
#include "win/accounts.h"
#include "win/processes.h"
#include "win/wide_text.h"

namespace quil::app {
namespace {

constexpr std::u16string_view kTag = msg::userTag;

std::vector<std::u16string> ownArguments() {
  int count = 0;
  // Parses the raw command line again, so the strings show how the quoting done by the parent is
  // undone by the system's own rules. Index 0 is the program path, hence the loop from 1.
  LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::u16string> found;
  for (int i = 1; arguments != nullptr && i < count; ++i)
    found.push_back(win::fromWide(arguments[i]));
  // The array and its strings are one block, so one LocalFree releases both; found holds its own
  // copies by then.
  if (arguments != nullptr) ::LocalFree(arguments);
  return found;
}

// Not a test: the restarted copy in RestartUnderATokenPassesTheExitCodeThrough. It ends with the
// code given in "-helpercode:" when it received every switch, else with 3040.
TEST(DISABLED_RestartHelper, CheckSwitches) {
  std::vector<std::u16string> arguments = ownArguments();
  auto has = [&](std::u16string_view argument) {
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
  };
  std::uint32_t code = 3040;
  for (const std::u16string& argument : arguments) {
    if (argument.rfind(u"-helpercode:", 0) == 0) {
      // "-helpercode:" is 12 characters long, so "-helpercode:3012" leaves "3012". Narrowing each
      // character is enough for digits.
      code = static_cast<std::uint32_t>(
          std::stoul(std::string(argument.begin() + 12, argument.end())));
    }
  }
  // The last value has spaces, inner quotes and a trailing backslash, the characters that a
  // wrongly quoted command line would split or swallow.
  const bool complete = has(u"-restarted") && has(u"-silent") && has(u"-afterinstall:a \"b\" c\\");
  ::ExitProcess(complete ? code : 3040);
}

// This program's switches that make the copy run only the helper above.
SwitchMap helperSwitches(std::u16string_view code) {
  SwitchMap switches;
  // The name brings a dash of its own and the relaunch puts another in front, which gives the
  // "--gtest_filter=" form GoogleTest reads. The empty value keeps a colon from being appended.
  switches.set(u"-gtest_filter=DISABLED_RestartHelper.CheckSwitches", u"");
  // A filter alone does not run a DISABLED_ test; without this flag the copy would run nothing and
  // never reach ExitProcess.
  switches.set(u"-gtest_also_run_disabled_tests", u"");
  switches.set(u"silent", u"");
  switches.set(u"afterinstall", u"a \"b\" c\\");
  switches.set(u"helpercode", std::u16string(code));
  return switches;
}

win::ScopedHandle ownToken(std::uint32_t access) {
  return win::openProcessToken(win::currentProcess(), access);
}

std::vector<std::u16string> restartMessages(const test::LogRecorder& log) {
  std::vector<std::u16string> found;
  for (const auto& record : log.withTag(kTag)) found.push_back(record.message);
  return found;
}

TEST(DesktopUserRestartTest, RestartedCopyNeverRestartsAgain) {
  SwitchMap switches = parseSwitches({u"-restarted"});
  test::LogRecorder log;
  int calls = 0;
  RestartOutcome outcome = restartAsDesktopUser(switches, deriveRunMode(switches), u"INT",
                                                [&](std::u16string_view) { ++calls; });
  EXPECT_EQ(outcome.kind, RestartOutcome::Kind::kNotRestarted);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(restartMessages(log), std::vector<std::u16string>{msg::restartedCopyDoesNotRestart});
}

TEST(DesktopUserRestartTest, WithoutADesktopUserTokenTheRunGoesOn) {
  // This process already runs as the user of the desktop (or has no shell): no token.
  test::LogRecorder log;
  int calls = 0;
  RestartOutcome outcome =
      restartAsDesktopUser(SwitchMap(), RunMode{}, u"", [&](std::u16string_view) { ++calls; });
  EXPECT_EQ(outcome.kind, RestartOutcome::Kind::kNotRestarted);
  EXPECT_EQ(calls, 0);
  for (const std::u16string& message : restartMessages(log)) {
    EXPECT_EQ(message.find(msg::restartingProgram), std::u16string::npos) << "no copy was started";
  }
}

TEST(DesktopUserRestartTest, RestartUnderATokenPassesTheExitCodeThrough) {
  struct Case {
    std::u16string_view code;
    bool preApproval;
  };
  for (const Case& c : {Case{u"3012", true}, Case{u"3010", true}, Case{u"3019", true},
                        Case{u"3021", false}, Case{u"3009", false}}) {
    win::ScopedHandle token = ownToken(TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY);
    test::LogRecorder log;
    std::vector<std::u16string> approved;
    RestartOutcome outcome = restartWithToken(
        token.get(), helperSwitches(c.code), u"INT",
        [&](std::u16string_view environment) { approved.emplace_back(environment); });
    const std::uint32_t code =
        static_cast<std::uint32_t>(std::stoul(std::string(c.code.begin(), c.code.end())));
    EXPECT_EQ(outcome.kind, RestartOutcome::Kind::kFinished);
    EXPECT_EQ(outcome.exitCode, code);
    EXPECT_EQ(approved,
              c.preApproval ? std::vector<std::u16string>{u"INT"} : std::vector<std::u16string>{});
    std::vector<std::u16string> messages = restartMessages(log);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(
        messages[0].rfind(
            msg::restartingProgram + win::moduleFileName() + msg::restartingWithCommandLine, 0),
        0u);
    EXPECT_NE(messages[0].find(u"-restarted"), std::u16string::npos);
    EXPECT_EQ(messages[1], msg::waitingForRestartedCopy);
    EXPECT_EQ(
        messages[2].rfind(
            msg::restartedCopyEnded + std::u16string(c.code) + msg::restartedCopyExitCodeHex, 0),
        0u);
  }
}

TEST(DesktopUserRestartTest, ExitCodeInDecimalAndHexadecimal) {
  win::ScopedHandle token = ownToken(TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY);
  test::LogRecorder log;
  RestartOutcome outcome = restartWithToken(token.get(), helperSwitches(u"3050"), u"", nullptr);
  EXPECT_EQ(outcome.exitCode, 3050u);
  std::vector<std::u16string> messages = restartMessages(log);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(),
            (std::u16string(msg::restartedCopyEnded) + u"3050" + msg::restartedCopyExitCodeHex +
             u"bea" + msg::restartedCopyExitCodeEnd));
}

TEST(DesktopUserRestartTest, FailureToRestartIsReported) {
  // A token that cannot be duplicated.
  win::ScopedHandle token = ownToken(TOKEN_QUERY);
  test::LogRecorder log;
  int calls = 0;
  RestartOutcome outcome = restartWithToken(token.get(), helperSwitches(u"3010"), u"",
                                            [&](std::u16string_view) { ++calls; });
  EXPECT_EQ(outcome.kind, RestartOutcome::Kind::kFailed);
  EXPECT_EQ(outcome.exitCode, 3051u);
  EXPECT_EQ(calls, 0);
  std::vector<test::RecordedLog> records = log.withTag(kTag);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].description, msg::restartAsDesktopUserFailed);
  EXPECT_EQ(records[0].message.rfind(u"[5] ", 0), 0u) << "access denied";
}

}  // namespace
}  // namespace quil::app
