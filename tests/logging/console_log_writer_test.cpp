#include "logging/console_log_writer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "support/message_codes.h"
#include "tests/common/log_fixtures.h"
#include "tests/common/log_recorder.h"

namespace quil::logging {
namespace {

using test::LogFolder;

// A file handle to redirect a stream into.
class RedirectFile {
 public:
  RedirectFile(const LogFolder& folder, const std::u16string& name) {
    std::u16string path = folder.path() + name;
    handle_ = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~RedirectFile() { ::CloseHandle(handle_); }
  RedirectFile(const RedirectFile&) = delete;
  RedirectFile& operator=(const RedirectFile&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

void print(ConsoleLogWriter& writer, std::uint32_t level, std::u16string_view text) {
  writer.writeText(level, [&](std::u16string& out) { out += text; });
}

TEST(ConsoleLogWriterTest, ErrorsOnStandardErrorOthersOnStandardOutput) {
  LogFolder folder;
  RedirectFile outFile(folder, u"out.txt");
  RedirectFile errFile(folder, u"err.txt");
  ConsoleStream output(outFile.handle(), u"(stdout)");
  ConsoleStream error(errFile.handle(), u"(stderr)");
  EXPECT_EQ(output.mode(), ConsoleStream::Mode::kBytes);
  ConsoleLogWriter writer(output, error);
  print(writer, kLogInfo, u"info \u00fc");
  print(writer, kLogError, u"error");
  print(writer, 133, u"marked error");  // severity 5
  print(writer, kLogWarningMarked, u"warning");
  print(writer, kLogUnimportant, u"noise");
  print(writer, 101, u"above the limit");
  print(writer, kLogInfo, u"");
  writer.flush();
  EXPECT_EQ(folder.read(u"out.txt"), "info \xc3\xbc\nwarning\nnoise\n");
  EXPECT_EQ(folder.read(u"err.txt"), "error\nmarked error\n");
}

// A pipe whose reader has gone: every write to it fails.
class ClosedPipe {
 public:
  ClosedPipe() {
    HANDLE readEnd = nullptr;
    ::CreatePipe(&readEnd, &write_, nullptr, 0);
    ::CloseHandle(readEnd);
  }
  ~ClosedPipe() { ::CloseHandle(write_); }
  ClosedPipe(const ClosedPipe&) = delete;
  ClosedPipe& operator=(const ClosedPipe&) = delete;
  HANDLE handle() const { return write_; }

 private:
  HANDLE write_ = nullptr;
};

// A stream that fails switches the whole sink off after one WARNING; nothing is raised to the
// code that logged, and nothing is printed afterwards, on either stream.
TEST(ConsoleLogWriterTest, AStreamThatFailsSwitchesTheSinkOffWithOneWarning) {
  struct Case {
    const char* name;
    bool outputFails;
    std::uint32_t firstLevel;  // the record whose printing fails
  };
  const Case cases[] = {
      {"standard output", true, kLogInfo},
      {"standard error", false, kLogError},
  };
  for (const Case& c : cases) {
    LogFolder folder;
    ClosedPipe closed;
    RedirectFile file(folder, u"working.txt");
    ConsoleStream output(c.outputFails ? closed.handle() : file.handle(), u"(stdout)");
    ConsoleStream error(c.outputFails ? file.handle() : closed.handle(), u"(stderr)");
    ConsoleLogWriter writer(output, error);
    test::LogRecorder log;
    EXPECT_NO_THROW(print(writer, c.firstLevel, u"first")) << c.name;
    EXPECT_NO_THROW(print(writer, kLogInfo, u"later info"));
    EXPECT_NO_THROW(print(writer, kLogError, u"later error"));
    EXPECT_NO_THROW(writer.flush());
    // (The first record may also report the strings file it could not load, at INFO.)
    std::vector<test::RecordedLog> records;
    for (const test::RecordedLog& r : log.records()) {
      if (r.level != kLogInfo) records.push_back(r);
    }
    ASSERT_EQ(records.size(), 1u) << c.name;
    EXPECT_EQ(records[0].level, static_cast<std::uint32_t>(kLogWarning));
    EXPECT_EQ(records[0].description, msg::consoleNotWritten);
    EXPECT_EQ(records[0].tag, msg::consoleTag);
    EXPECT_EQ(records[0].message.rfind(u'[', 0), 0u) << "the Windows error";
    EXPECT_EQ(folder.read(u"working.txt"), "") << c.name << ": printed after the failure";
  }
}

TEST(ConsoleStreamTest, PipeTakesUtf8Bytes) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 65536));
  {
    ConsoleStream stream(writeEnd, u"(stdout)");
    EXPECT_EQ(stream.mode(), ConsoleStream::Mode::kBytes);
    stream.write(u"a\u20ac\n");
    stream.printLine(u"line");
    stream.flush();  // must not wait for the reader
  }
  ::CloseHandle(writeEnd);
  char bytes[64];
  DWORD got = 0;
  ASSERT_TRUE(::ReadFile(readEnd, bytes, sizeof bytes, &got, nullptr));
  ::CloseHandle(readEnd);
  EXPECT_EQ(std::string(bytes, got), "a\xe2\x82\xac\nline\r\n");
}

TEST(ConsoleStreamTest, WriteToAClosedHandleFails) {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  ConsoleStream stream(writeEnd, u"(stdout)");
  ::CloseHandle(readEnd);
  EXPECT_THROW(stream.write(u"nobody reads"), IoError);
  ::CloseHandle(writeEnd);
}

// Without a usable handle the stream writes to a console, made for the process when needed.
// Runs in a copy of this program started without a console (see below).
TEST(ConsoleStreamChild, MissingHandleWritesToANewConsole) {
  wchar_t resultPath[MAX_PATH];
  if (::GetEnvironmentVariableW(L"QUIL_CONSOLE_CHILD", resultPath, MAX_PATH) == 0) GTEST_SKIP();
  ASSERT_EQ(::GetConsoleWindow(), nullptr) << "started with a console";
  ConsoleStream stream(nullptr, u"(stdout)");
  EXPECT_EQ(stream.mode(), ConsoleStream::Mode::kConsole);
  ConsoleStream error(INVALID_HANDLE_VALUE, u"(stderr)");
  const std::u16string marker = u"quil console marker \u00e9";
  stream.write(marker + u"\r\n");
  error.write(u"second line\r\n");  // the same console
  HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(console, INVALID_HANDLE_VALUE);
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(console, &info));
  std::wstring screen;
  for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
    std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ASSERT_TRUE(::ReadConsoleOutputCharacterW(console, line.data(), static_cast<DWORD>(line.size()),
                                              COORD{0, y}, &read));
    screen += line.substr(0, line.find_last_not_of(L' ') + 1) + L"\n";
  }
  ::CloseHandle(console);
  // The parent checks what the new console shows.
  HANDLE result = ::CreateFileW(resultPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(result, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(result, screen.data(), static_cast<DWORD>(screen.size()) * sizeof(wchar_t), &written,
              nullptr);
  ::CloseHandle(result);
}

TEST(ConsoleStreamTest, MissingHandleWritesToANewConsole) {
  LogFolder folder;
  std::u16string resultPath = folder.path() + u"screen.txt";
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine =
      L"\"" + std::wstring(self) + L"\" --gtest_filter=ConsoleStreamChild.* --gtest_brief=1";
  ::SetEnvironmentVariableW(L"QUIL_CONSOLE_CHILD",
                            reinterpret_cast<const wchar_t*>(resultPath.c_str()));
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                                  nullptr, nullptr, &startup, &process);
  ::SetEnvironmentVariableW(L"QUIL_CONSOLE_CHILD", nullptr);
  ASSERT_TRUE(started);
  ::CloseHandle(process.hThread);
  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);
  std::string screen = folder.read(u"screen.txt");
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(screen.data()), screen.size() / 2),
            L"quil console marker \u00e9\nsecond line\n");
}

}  // namespace
}  // namespace quil::logging
