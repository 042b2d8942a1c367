#include "win/processes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <set>

#include "common/harness.h"
#include "common/scratch_folder.h"
#include "process_helpers.h"
#include "support/errors.h"
#include "win/accounts.h"
#include "win/synchronisation.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// Runs a command of cmd.exe and gives its handles.
ProcessHandles startShell(std::u16string_view command,
                          const std::optional<std::u16string>& directory = std::nullopt,
                          HANDLE token = nullptr) {
  // The sixth argument asks for the handles; with false there, as in
  // LaunchWithoutHandlesGivesNone, the result is empty.
  std::optional<ProcessHandles> handles =
      launchProcess(std::nullopt, u"cmd.exe /c " + std::u16string(command), nullptr, directory,
                    false, true, token);
  EXPECT_TRUE(handles);
  // A missing result is recorded but not fatal, so the caller gets empty handles and its own
  // checks fail as well.
  return handles ? std::move(*handles) : ProcessHandles{};
}

std::wstring fromWideToStd(const std::u16string& text) { return std::wstring(wide(text)); }

// Waits up to 20 seconds, then reads the exit code. A timeout is recorded as a failure, but the
// test goes on and reads STILL_ACTIVE (259). A temporary passed in lives until the call has
// returned, so its handles stay open during the wait.
std::uint32_t finish(const ProcessHandles& handles) {
  EXPECT_EQ(waitOne(handles.process.get(), 20000), static_cast<std::uint32_t>(WAIT_OBJECT_0));
  return exitCode(handles.process.get());
}

TEST(ProcessesTest, LaunchWaitAndExitCode) {
  ProcessHandles handles = startShell(u"exit 3012");
  EXPECT_TRUE(handles.process);
  EXPECT_TRUE(handles.thread);
  EXPECT_EQ(finish(handles), 3012u);
  // Exit codes are full 32-bit values.
  EXPECT_EQ(finish(startShell(u"exit -2")), 0xFFFFFFFEu);
}

TEST(ProcessesTest, LaunchWithoutHandlesGivesNone) {
  quil::test::TempFolder folder;
  const std::u16string marker = fromWide(folder.file(L"marker.txt").c_str());
  // No space stands before the redirection: echo would write it to the file, and the exact
  // comparison with "x\r\n" would fail.
  EXPECT_FALSE(launchProcess(std::nullopt, u"cmd.exe /c echo x> \"" + marker + u"\"", nullptr,
                             std::nullopt, false, false));
  // Without a handle there is nothing to wait on, so the file is polled for at most 10 seconds
  // (200 times 50 ms).
  for (int i = 0; i < 200 && quil::test::readWholeFile(folder.file(L"marker.txt")).empty(); ++i) {
    ::Sleep(50);
  }
  EXPECT_EQ(quil::test::readWholeFile(folder.file(L"marker.txt")), "x\r\n");
}

TEST(ProcessesTest, LaunchInAGivenFolder) {
  quil::test::TempFolder folder;
  const std::u16string path = fromWide(folder.path().c_str());
  EXPECT_EQ(finish(startShell(u"cd > here.txt", path)), 0u);
  std::string here = quil::test::readWholeFile(folder.file(L"here.txt"));
  EXPECT_NE(here.find('\\'), std::string::npos) << here;
  EXPECT_FALSE(here.empty());
}

TEST(ProcessesTest, LaunchFailuresRaiseWithTheCodeOfTheCall) {
  struct Case {
    std::optional<std::u16string> application;
    std::u16string commandLine;
    std::optional<std::u16string> directory;
    std::uint32_t code;
  };
  // The same missing program gives two codes: ERROR_FILE_NOT_FOUND when it is taken from the
  // command line, ERROR_PATH_NOT_FOUND when it is named as the application. In the last case the
  // program exists and the starting folder does not.
  const Case cases[] = {
      {std::nullopt, u"C:\\quil-no-such-folder\\missing.exe -x", std::nullopt,
       ERROR_FILE_NOT_FOUND},
      {u"C:\\quil-no-such-folder\\missing.exe", u"missing.exe", std::nullopt, ERROR_PATH_NOT_FOUND},
      {std::nullopt, u"quil-missing-program-7", std::nullopt, ERROR_FILE_NOT_FOUND},
      {std::nullopt, u"cmd.exe /c exit 0", u"C:\\quil-no-such-folder", ERROR_DIRECTORY},
  };
  for (const Case& c : cases) {
    try {
      launchProcess(c.application, c.commandLine, nullptr, c.directory, false, true);
      ADD_FAILURE() << "started: " << std::string(c.commandLine.begin(), c.commandLine.end());
    } catch (const WindowsIoError& error) {
      EXPECT_EQ(error.code(), c.code) << error.what();
    }
  }
}

TEST(ProcessesTest, LaunchUnderAToken) {
  ScopedHandle own = openProcessToken(currentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY);
  // A process can be started only with a primary token, so the own token is duplicated as one;
  // TOKEN_DUPLICATE above is the right this needs.
  ScopedHandle primary =
      duplicateToken(own.get(), TOKEN_ALL_ACCESS, SecurityImpersonation, TokenPrimary);
  ASSERT_TRUE(primary);
  EXPECT_EQ(finish(startShell(u"exit 3011", std::nullopt, primary.get())), 3011u);
}

TEST(ProcessesTest, TerminateSetsTheExitCode) {
  ProcessHandles handles = startShell(u"ping -n 60 127.0.0.1 > nul");
  EXPECT_EQ(exitCode(handles.process.get()), static_cast<std::uint32_t>(STILL_ACTIVE));
  // Opened anew by process id, so the rights asked for here are the ones that terminate it, while
  // the end is observed through the launch handle.
  ScopedHandle opened = openProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION,
                                    false, ::GetProcessId(handles.process.get()));
  terminateProcess(opened.get(), 3030);
  EXPECT_EQ(finish(handles), 3030u);
}

TEST(ProcessesTest, ProcessFailuresRaiseIoErrors) {
  // Process ids are multiples of 4; this one is never in use.
  EXPECT_THROW(openProcess(PROCESS_TERMINATE, false, 0xFFFFFFF3u), WindowsIoError);
  // An event is a valid handle of the wrong kind, so both calls fail on the type of the object,
  // not on a closed handle.
  ScopedHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  EXPECT_THROW(terminateProcess(event.get(), 0), WindowsIoError);
  EXPECT_THROW(exitCode(event.get()), WindowsIoError);
}

TEST(ProcessesTest, EnumerationHoldsThisAndAChildProcess) {
  ProcessHandles child = startShell(u"ping -n 60 127.0.0.1 > nul");
  std::vector<std::uint32_t> ids = enumerateProcesses();
  EXPECT_NE(std::find(ids.begin(), ids.end(), currentProcessId()), ids.end());
  EXPECT_NE(std::find(ids.begin(), ids.end(), ::GetProcessId(child.process.get())), ids.end());
  // The set drops duplicates, so equal sizes mean that no id is listed twice.
  EXPECT_EQ(std::set<std::uint32_t>(ids.begin(), ids.end()).size(), ids.size());
  terminateProcess(child.process.get(), 0);
  finish(child);
}

TEST(ProcessesTest, ModuleFileNames) {
  wchar_t expected[4096];
  DWORD length = ::GetModuleFileNameW(nullptr, expected, 4096);
  const std::u16string own = moduleFileName();
  // Longer than the first buffer of 30 characters, so the buffer had to grow.
  EXPECT_GT(own.size(), 30u);
  EXPECT_EQ(own, fromWide(expected, length));
  EXPECT_EQ(moduleFileName(::GetModuleHandleW(nullptr)), own);
  const std::u16string kernel = moduleFileName(::GetModuleHandleW(L"kernel32.dll"));
  ASSERT_GT(kernel.size(), 12u);
  std::u16string tail = kernel.substr(kernel.size() - 12);
  // Lowers ASCII letters only, by adding 32, because Windows may report the file name in another
  // case.
  for (char16_t& c : tail) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
  EXPECT_EQ(tail, u"kernel32.dll");
  EXPECT_THROW(moduleFileName(reinterpret_cast<HMODULE>(0x10)), WindowsIoError);
}

// Copies of this program at paths of lengths around the buffer sizes (30, 60, 120, 240) read
// their own full name.
TEST(ProcessesTest, ModuleFileNameAtEveryBufferSize) {
  quil::test::TempFolder folder;
  const std::wstring program = fromWideToStd(moduleFileName());
  const std::wstring file = L"\\w.exe";
  for (std::size_t length : {59u, 60u, 61u, 119u, 120u, 121u, 239u, 240u, 241u}) {
    // Pads the subfolder name so that the whole path has the wanted length. With a folder of 40
    // characters and a length of 60, room is 60 - 40 - 1 - 6 = 13, where 1 is the separator and 6
    // is "\w.exe".
    const std::size_t room = length - folder.path().size() - 1 - file.size();
    ASSERT_GT(room, 0u);
    // The subtraction is unsigned: a temporary folder that is too long wraps room to a huge
    // number, which passes the check above and is caught here.
    ASSERT_LT(room, length);
    const std::wstring subfolder = folder.file(std::wstring(room, L'd'));
    ASSERT_TRUE(::CreateDirectoryW(subfolder.c_str(), nullptr) ||
                ::GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring copy = subfolder + file;
    ASSERT_EQ(copy.size(), length);
    ASSERT_TRUE(::CopyFileW(program.c_str(), copy.c_str(), FALSE));
    std::u16string line = test::helperCommandLine(u"ModuleFileName", u"", fromWide(copy.c_str()));
    // The copy runs the helper that compares moduleFileName with GetModuleFileNameW; a failed
    // comparison makes gtest return 1 instead of 0.
    EXPECT_EQ(quil::test::runProcess(std::wstring(wide(line)), 60000), 0u) << length;
    ::DeleteFileW(copy.c_str());
    ::RemoveDirectoryW(subfolder.c_str());
  }
}

}  // namespace
}  // namespace quil::win
