// The installer's log output as a user sees it: QUILLAVON_LOG and -logfile decide whether a log
// file appears in the current directory and what reaches standard output and standard error.
#include <gtest/gtest.h>
#include <windows.h>
// shlobj.h needs the types of windows.h.
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "common/harness.h"
#include "common/log_fixtures.h"
#include "common/scratch_folder.h"
#include "common/test_system.h"
#include "support/text_codecs.h"
#include "win/wide_text.h"

namespace quil {
namespace {

using test::LogFolder;

// A copy of the installer whose payload starts with a malformed record: it reads its settings,
// takes the licence decision and checks the payload, whose error reaches the top level before
// anything is changed. (Each run removes an empty installation directory, should one be left.)
constexpr DWORD kUnexpectedError = 3040;
constexpr char kPayloadError[] = "Payload entry a has the negative size -1";

std::wstring installDirectory() {
  wchar_t appData[MAX_PATH] = {};
  ::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  return std::wstring(appData) + L"\\Quillavon\\Quillavon Streaming Services";
}

const std::wstring& installerWithoutPayload() {
  static test::TempFolder folder;
  static const std::wstring copy = [] {
    std::wstring path = folder.file(L"QuillavonSetup.exe");
    EXPECT_TRUE(test::copyWithResource(
        test::environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonSetup.exe", path, 10700,
        std::string("\0\0\0\1a\0\0\0\0\0\0\0\0\xff\xff\xff\xff", 17)));
    return path;
  }();
  return copy;
}

// A pipe with room for all the installer prints; read once its writers are gone.
class OutputPipe {
 public:
  OutputPipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    ::CreatePipe(&read_, &write_, &inherit, 1 << 20);
    ::SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
  }
  ~OutputPipe() {
    closeWriteEnd();
    ::CloseHandle(read_);
  }
  OutputPipe(const OutputPipe&) = delete;
  OutputPipe& operator=(const OutputPipe&) = delete;
  HANDLE writeEnd() const { return write_; }
  void closeWriteEnd() {
    if (write_ != nullptr) ::CloseHandle(write_);
    write_ = nullptr;
  }
  std::string readAll() {
    closeWriteEnd();
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(read_, chunk, sizeof chunk, &got, nullptr) && got > 0)
      text.append(chunk, got);
    return text;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

struct InstallerRun {
  std::optional<DWORD> exitCode;
  std::string output;  // standard output, redirected to a file
  std::string error;   // standard error, redirected to a pipe
};

// Runs the installer in `folder` (or in `directory` when given; standard output still goes to
// the folder) with QUILLAVON_LOG set to `logValue` (unset when none).
InstallerRun runInstaller(const LogFolder& folder, const std::wstring& arguments,
                          const std::optional<std::wstring>& logValue,
                          const std::wstring& directoryOverride = L"") {
  InstallerRun run;
  std::wstring commandLine =
      L"\"" + installerWithoutPayload() + L"\" -accepteulaalways " + arguments;
  std::wstring outputPath = reinterpret_cast<const wchar_t*>(folder.path().c_str());
  outputPath += L"stdout.bin";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = ::CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  OutputPipe error;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = output;
  startup.hStdError = error.writeEnd();
  if (logValue) {
    ::SetEnvironmentVariableW(L"QUILLAVON_LOG", logValue->c_str());
  } else {
    ::SetEnvironmentVariableW(L"QUILLAVON_LOG", nullptr);
  }
  PROCESS_INFORMATION process{};
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  std::wstring directory =
      directoryOverride.empty()
          ? std::wstring(reinterpret_cast<const wchar_t*>(folder.path().c_str()))
          : directoryOverride;
  BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  directory.c_str(), &startup, &process);
  ::SetEnvironmentVariableW(L"QUILLAVON_LOG", nullptr);
  ::CloseHandle(output);
  error.closeWriteEnd();
  if (started) {
    ::CloseHandle(process.hThread);
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (::GetExitCodeProcess(process.hProcess, &code)) run.exitCode = code;
    } else {
      ::TerminateProcess(process.hProcess, 1);
    }
    ::CloseHandle(process.hProcess);
  }
  run.error = error.readAll();
  ::RemoveDirectoryW(installDirectory().c_str());
  run.output = folder.read(u"stdout.bin");
  return run;
}

std::string utf8(const std::wstring& text) { return encodeUtf8String(win::fromWide(text.c_str())); }

std::vector<std::u16string> logFiles(const LogFolder& folder) {
  std::vector<std::u16string> found;
  for (const std::u16string& name : folder.names()) {
    if (name.starts_with(u"log_NORMAL_setupwinnative_")) found.push_back(name);
  }
  return found;
}

TEST(LogOutputTest, NothingWithoutVariableOrSwitch) {
  LogFolder folder;
  InstallerRun run = runInstaller(folder, L"-silent", std::nullopt);
  EXPECT_EQ(run.exitCode, kUnexpectedError);
  EXPECT_TRUE(logFiles(folder).empty());
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, "");
}

TEST(LogOutputTest, LogfileSwitchWritesTheHeaderIntoTheCurrentDirectory) {
  LogFolder folder;
  InstallerRun run = runInstaller(folder, L"-silent -logfile", std::nullopt);
  EXPECT_EQ(run.exitCode, kUnexpectedError);
  std::vector<std::u16string> files = logFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].ends_with(u"_a.txt"));
  std::string log = folder.read(files[0]);
  EXPECT_NE(log.find("\n[{%]s/v    "), std::string::npos) << log;
  for (const char* expected :
       {"{%]lQO", "{%]FY/win32_i386_ansi{%]IYM",
        "@#$ Log obfuscation key win32_i386_ansi:setupwinnative-1406191.strings $#@",
        "{%]LPyOS name: ", "Level: ERROR", kPayloadError}) {
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
  }
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error, "");
  // The records made before logging was configured (the system summary and the start-up header)
  // took their sequence numbers: the file's first record carries at least 5.
  std::size_t first = log.find("]  #:");
  ASSERT_NE(first, std::string::npos);
  EXPECT_GE(std::stoll(log.substr(first + 5)), 5) << log.substr(0, 200);
  std::size_t applied = log.rfind("]  #:", log.find("]  {%]lQO"));
  ASSERT_NE(applied, std::string::npos);
  EXPECT_GE(std::stoll(log.substr(applied + 5)), 5);
}

// The header names the system the installer runs on: its name, whether Windows is 64-bit (the
// installer then runs under WOW64) and its version, as the system reports them.
TEST(LogOutputTest, HeaderNamesTheSystem) {
  const test::TestSystem& system = test::testSystem();
  std::wstring named = test::environmentPath(L"QUIL_WINE_SYSTEM");
  if (!named.empty()) {
    EXPECT_EQ(system.runName(), named) << "the prefix is not the system the run names";
  }
  ASSERT_FALSE(system.osName().empty())
      << "a system the tests do not know: " << utf8(system.versionText());
  LogFolder folder;
  InstallerRun run = runInstaller(folder, L"-silent -logfile", std::nullopt);
  EXPECT_EQ(run.exitCode, kUnexpectedError);
  std::vector<std::u16string> files = logFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  std::string log = folder.read(files[0]);
  std::string summary = "{%]LPyOS name: " + utf8(system.osName()) +
                        ", is 64-bit: " + (system.is64Bit ? "true" : "false") +
                        ", version: " + utf8(system.versionText());
  EXPECT_NE(log.find("]  " + summary + "\r\n"), std::string::npos) << summary << "\n" << log;
}

TEST(LogOutputTest, VariableFileWithoutSwitch) {
  LogFolder folder;
  InstallerRun run = runInstaller(folder, L"-silent", L"file,nohandler");
  EXPECT_EQ(run.exitCode, kUnexpectedError);
  ASSERT_EQ(logFiles(folder).size(), 1u);
  EXPECT_EQ(run.output, "");
}

// On redirected handles the console sink writes UTF-8: ERROR records on standard error only.
TEST(LogOutputTest, ConsoleRecordsOnRedirectedStreams) {
  LogFolder folder;
  InstallerRun run = runInstaller(folder, L"-silent", L"console");
  EXPECT_EQ(run.exitCode, kUnexpectedError);
  EXPECT_TRUE(logFiles(folder).empty());
  EXPECT_NE(run.output.find("@#$ Log obfuscation key"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\n[pinit     "), std::string::npos) << run.output;
  // The ERROR record itself (the shown message is logged to standard output as well).
  std::string errorRecord = run.error.substr(0, run.error.find("\tat "));
  EXPECT_NE(errorRecord.find("Desc: \n"), std::string::npos) << run.error;
  EXPECT_EQ(run.output.find(errorRecord), std::string::npos) << run.output;
  // The ERROR record of the escaped error goes to standard error only; standard output may
  // carry the message shown about it.
  for (std::size_t at = run.output.find("]  quillavon.Kiln"); at != std::string::npos;
       at = run.output.find("]  quillavon.Kiln", at + 1)) {
    std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_EQ(line.find(kPayloadError), std::string::npos) << run.output;
  }
  // The message shown about it has the error's kind and message, without the call stack; the
  // ERROR record keeps the stack.
  EXPECT_NE(run.output.find("]  {%]kU1\"ErrorDuringInstallation\"{%]kU2\"An error occured during "
                            "installation: quillavon.Kiln1101: " +
                            std::string(kPayloadError) + "\"\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.error.find("quillavon.Kiln1101: " + std::string(kPayloadError) + "\r\n"),
            std::string::npos);
  EXPECT_NE(run.error.find("\tat @+0x"), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("(Deobfuscation file: "), std::string::npos) << run.error;
  // The settings resource was read first: the language choice and the installation directory.
  EXPECT_NE(run.output.find("[pset      Main ]  {%]kQ7"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("{%]kS1\"" + utf8(installDirectory()) + "\"\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("]  {%]lQO\n[pinit     "), std::string::npos) << run.output;
  EXPECT_NE(run.error.find(kPayloadError), std::string::npos) << run.error;
  EXPECT_EQ(run.error.find("@#$ Log obfuscation key"), std::string::npos);
}

// A first log file that cannot be opened (the current directory takes no files: "Z:\proc" is the
// host's process folder) is reported on the console; the run goes on without a file.
TEST(LogOutputTest, AFirstLogFileThatCannotBeOpenedIsReportedOnTheConsole) {
  LogFolder folder;
  InstallerRun run = runInstaller(folder, L"-silent -logfile", L"console", L"Z:\\proc");
  EXPECT_EQ(run.exitCode, kUnexpectedError);
  std::size_t report = run.output.find("[{%]Xqx    Main ]  {%]FGi.\\log_NORMAL_setupwinnative_");
  ASSERT_NE(report, std::string::npos) << run.output;
  std::string line = run.output.substr(report, run.output.find('\n', report) - report);
  EXPECT_EQ(line.substr(line.size() - 12), "_a.txt{%]2Rd") << line;
  // Logging goes on: the header and the flow's records follow on the console.
  EXPECT_NE(run.output.find("@#$ Log obfuscation key", report), std::string::npos);
  EXPECT_NE(run.error.find(kPayloadError), std::string::npos) << run.error;
}

// Every record of a run that fails reaches the file whole, in the order it was made, before the
// process ends: the file's sequence numbers follow each other without a gap up to the error that
// ended the run and the message shown about it. (The first record of a file is the report that
// no strings file was found, made while the record before it was written.)
TEST(LogOutputTest, EveryRecordOfAFailedRunIsInTheFileInOrder) {
  LogFolder folder;
  InstallerRun run = runInstaller(folder, L"-silent -logfile", std::nullopt);
  EXPECT_EQ(run.exitCode, kUnexpectedError);
  std::vector<std::u16string> files = logFiles(folder);
  ASSERT_EQ(files.size(), 1u);
  std::string log = folder.read(files[0]);
  std::vector<long long> numbers;
  for (std::size_t at = log.find("]  #:"); at != std::string::npos; at = log.find("]  #:", at + 1))
    numbers.push_back(std::stoll(log.substr(at + 5)));
  ASSERT_GT(numbers.size(), 20u) << log;
  EXPECT_EQ(numbers[0], numbers[1] + 1) << log.substr(0, 300);
  EXPECT_EQ(numbers[2], numbers[0] + 1) << log.substr(0, 300);
  for (std::size_t i = 3; i < numbers.size(); ++i)
    ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "record " << i << "\n" << log;
  std::size_t error = log.rfind("| Level: ERROR |");
  ASSERT_NE(error, std::string::npos) << log;
  EXPECT_NE(log.find(kPayloadError, error), std::string::npos) << log.substr(error);
  EXPECT_NE(log.find("{%]kU1\"ErrorDuringInstallation\"", error), std::string::npos)
      << log.substr(error);
  EXPECT_EQ(log.substr(log.size() - 5), "]  \r\n");
}

}  // namespace
}  // namespace quil
