// A console that breaks while the installer logs to it (standard output or standard error a pipe
// whose reader stops, as `| head -c 15000` does): the run ends exactly as it would without the
// console, and the log file records the failure once.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/harness.h"
#include "common/installation.h"
#include "common/log_fixtures.h"
#include "common/scratch_folder.h"

namespace quil::test {
namespace {

// The header line of the log file's record of the broken console.
constexpr char kConsoleWarning[] = "Level: WARNING | Thread: Main-1 | Desc: {%]Cw8";

// Every value under the key and its subkeys: "subkey\name" to type and bytes.
void addRegistryTree(HKEY root, const std::wstring& path,
                     std::map<std::wstring, std::string>& into) {
  HKEY key;
  if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameLength = 512;
    BYTE data[8192];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (::RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
      break;
    into[path + L"\\" + std::wstring(name, nameLength)] =
        std::to_string(type) + ":" + std::string(reinterpret_cast<const char*>(data), size);
  }
  std::vector<std::wstring> subkeys;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameLength = 512;
    if (::RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    subkeys.emplace_back(name, nameLength);
  }
  ::RegCloseKey(key);
  const std::wstring parent = path + L"\\";
  for (const std::wstring& subkey : subkeys) addRegistryTree(root, parent + subkey, into);
}

// What an installation left: each file of the installation directory with its bytes (but the
// sample client's record of its starts, which grows with every start), the Add/Remove Programs
// entry and the product record.
std::map<std::wstring, std::string> installationState() {
  std::map<std::wstring, std::string> state;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((installDir() + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L".." || name == L"quillauncher-calls.txt") continue;
      state[L"file " + name] = readWholeFile(installDir() + L"\\" + name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  addRegistryTree(HKEY_CURRENT_USER, kUninstallKey, state);
  addRegistryTree(HKEY_CURRENT_USER, kProductKey, state);
  return state;
}

// The keys of two states that differ.
std::vector<std::wstring> differences(const std::map<std::wstring, std::string>& a,
                                      const std::map<std::wstring, std::string>& b) {
  std::vector<std::wstring> keys;
  for (const auto& [key, value] : a) {
    auto other = b.find(key);
    if (other == b.end() || other->second != value) keys.push_back(key);
  }
  for (const auto& [key, value] : b) {
    if (!a.count(key)) keys.push_back(key);
  }
  return keys;
}

// A pipe whose reader takes `keep` bytes and then closes its end, as `head -c` does.
class ShortReader {
 public:
  explicit ShortReader(std::size_t keep) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    ::CreatePipe(&read_, &write_, &inherit, 0);
    ::SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    reader_ = std::thread([this, keep] {
      char chunk[4096];
      DWORD got = 0;
      while (kept_.size() < keep && ::ReadFile(read_, chunk, sizeof chunk, &got, nullptr) &&
             got > 0) {
        kept_.append(chunk, got);
      }
      ::CloseHandle(read_);
    });
  }
  ~ShortReader() {
    closeWriteEnd();
    if (reader_.joinable()) reader_.join();
  }
  ShortReader(const ShortReader&) = delete;
  ShortReader& operator=(const ShortReader&) = delete;

  HANDLE writeEnd() const { return write_; }
  // The parent's copy of the write end, once the program has it: the reader then sees the end.
  void closeWriteEnd() {
    if (write_ != nullptr) ::CloseHandle(write_);
    write_ = nullptr;
  }
  // Once the reader has stopped (after the program ended, or at once for 0 bytes): what it took.
  const std::string& kept() {
    if (reader_.joinable()) reader_.join();
    return kept_;
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
  std::string kept_;
  std::thread reader_;
};

// A file that takes what the installer prints where nothing breaks.
class OutputFile {
 public:
  explicit OutputFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    handle_ = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~OutputFile() { ::CloseHandle(handle_); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  HANDLE handle() const { return handle_; }

 private:
  HANDLE handle_;
};

// Runs the installer in `folder` (where its log file goes) with QUILLAVON_LOG set to `logValue`.
std::optional<std::uint32_t> runLogging(const std::wstring& program, const std::wstring& arguments,
                                        const LogFolder& folder, const wchar_t* logValue,
                                        HANDLE output, HANDLE error) {
  ::SetEnvironmentVariableW(L"QUILLAVON_LOG", logValue);
  StartOptions options;
  options.output = output;
  options.error = error;
  options.directory = reinterpret_cast<const wchar_t*>(folder.path().c_str());
  std::optional<std::uint32_t> code =
      runProcess(L"\"" + program + L"\" " + arguments, 120000, options);
  ::SetEnvironmentVariableW(L"QUILLAVON_LOG", nullptr);
  return code;
}

// The text of the run's one log file.
std::string logOf(const LogFolder& folder) {
  for (const std::u16string& name : folder.names()) {
    if (name.starts_with(u"log_NORMAL_setupwinnative_")) return folder.read(name);
  }
  return {};
}

// The message of the log's last record.
std::string lastMessage(const std::string& log) {
  std::size_t end = log.size();
  while (end > 0) {
    std::size_t start = log.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string line = log.substr(start, end - start);
    std::size_t text = line.find("]  ");
    if (text != std::string::npos && line.compare(text + 3, 3, "{%]") == 0)
      return line.substr(text + 3);
    end = start == 0 ? 0 : start - 1;
  }
  return {};
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class BrokenConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { removeInstallation(); }
  void TearDown() override { removeInstallation(); }
};

// A reinstallation removes the previous installation and writes the new one while it prints: the
// reader stops half-way through what the console prints where nothing breaks.
TEST_F(BrokenConsoleTest, StandardOutputThatClosesDuringAReinstallationChangesNothing) {
  const std::wstring arguments = L"-silent -accepteulaalways -installonly";
  ASSERT_EQ(runProcess(L"\"" + installer() + L"\" " + arguments, 120000), 3010u);

  // With the console on a file, which takes everything.
  LogFolder reference;
  OutputFile whole(reinterpret_cast<const wchar_t*>((reference.path() + u"out.txt").c_str()));
  ASSERT_EQ(runLogging(installer(), arguments, reference, L"console,file", whole.handle(),
                       whole.handle()),
            3010u);
  const std::size_t printed = reference.read(u"out.txt").size();
  std::map<std::wstring, std::string> expected = installationState();
  ASSERT_FALSE(expected.empty());
  std::string referenceLog = logOf(reference);
  EXPECT_EQ(occurrences(referenceLog, kConsoleWarning), 0u);

  // With the console on a pipe that closes after half of that.
  const std::size_t half = printed / 2;
  ASSERT_GT(half, 4000u) << "too little output to break the console half-way";
  LogFolder broken;
  OutputFile errors(reinterpret_cast<const wchar_t*>((broken.path() + u"err.txt").c_str()));
  ShortReader output(half);
  EXPECT_EQ(runLogging(installer(), arguments, broken, L"console,file", output.writeEnd(),
                       errors.handle()),
            3010u);
  output.closeWriteEnd();
  EXPECT_GE(output.kept().size(), half) << "the reader stopped before the console broke";
  EXPECT_EQ(differences(expected, installationState()), std::vector<std::wstring>{});
  std::string log = logOf(broken);
  EXPECT_EQ(occurrences(log, kConsoleWarning), 1u) << log;
  // The log goes on to the end as without the console: the client's start, then the last record.
  EXPECT_EQ(occurrences(log, "{%]rDE"), 1u) << "the client start is missing";
  ASSERT_FALSE(lastMessage(referenceLog).empty());
  EXPECT_EQ(lastMessage(log), lastMessage(referenceLog));
}

// ERROR records go to standard error: an installer whose payload is malformed ends with 3040
// whether standard error works or not.
TEST_F(BrokenConsoleTest, StandardErrorThatIsClosedLeavesTheUnexpectedErrorAsItIs) {
  TempFolder copyFolder;
  std::wstring malformed = copyFolder.file(L"QuillavonSetup.exe");
  ASSERT_TRUE(copyWithResource(installer(), malformed, 10700,
                               std::string("\0\0\0\1a\0\0\0\0\0\0\0\0\xff\xff\xff\xff", 17)));
  LogFolder folder;
  OutputFile output(reinterpret_cast<const wchar_t*>((folder.path() + u"out.txt").c_str()));
  ShortReader error(0);  // gone at once
  ASSERT_TRUE(error.kept().empty());
  EXPECT_EQ(runLogging(malformed, L"-silent -accepteulaalways", folder, L"console,file",
                       output.handle(), error.writeEnd()),
            3040u);
  std::string log = logOf(folder);
  EXPECT_EQ(occurrences(log, kConsoleWarning), 1u) << log;
  EXPECT_NE(log.find("Payload entry a has the negative size -1"), std::string::npos) << log;
  // Standard output had the records up to the first ERROR, and nothing after the failure.
  std::string printed = folder.read(u"out.txt");
  EXPECT_NE(printed.find("@#$ Log obfuscation key"), std::string::npos);
  EXPECT_EQ(printed.find(kConsoleWarning), std::string::npos);
}

}  // namespace
}  // namespace quil::test
