// An installation is one transaction. The test build of the installer makes the N-th change of a
// real installation fail (before it is made, or just after), for every N from the first change
// to the last; what each failed run leaves (files with their bytes, times and attributes,
// folders, shortcuts, the user's whole registry, Windows' list of what to delete at the next
// restart) must equal what was there before it. With a previous installation present, the
// failed run removes it first, and that removal stays: what it leaves must equal what an
// uninstallation of the same previous installation leaves.
#include <gtest/gtest.h>
#include <windows.h>
// CSIDL values, after windows.h.
#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/harness.h"
#include "common/held_file.h"
#include "common/installation.h"
#include "common/machine_snapshot.h"
#include "common/scratch_folder.h"
#include "payload/archive/payload_archive.h"
#include "payload/settings/settings_format.h"
#include "support/text_codecs.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

constexpr std::int64_t kJanuary2014 = 1389343846000;
const wchar_t kSilent[] = L"-silent -accepteulaalways -installonly";

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A payload of one module (its description and its files) and the client launcher, a program
// that ends at once.
Bytes modulePayload(const std::u16string& module, const std::vector<std::u16string>& files) {
  std::string description = "<module name=\"kvt\">";
  for (const std::u16string& file : files)
    description += "<file name=\"" + encodeUtf8String(file) + "\"/>";
  description += "</module>";
  QuilBuffer archive;
  payload::archive::appendEntry(archive, module + u"-module.xml", kJanuary2014,
                                bytesOf(description));
  const std::u16string prefix = module + u"-";
  for (const std::u16string& file : files) {
    const std::u16string name = prefix + file;
    payload::archive::appendEntry(archive, name, kJanuary2014,
                                  bytesOf("the bytes of " + encodeUtf8String(name)));
  }
  payload::archive::appendEntry(
      archive, u"QuillavonClient.exe", kJanuary2014,
      bytesOf(readWholeFile(environmentPath(L"QUIL_TEST_BIN") + L"\\bench_nothing.exe")));
  return archive.readAll();
}

// A copy of the test build of the installer with the Start-menu shortcuts and `payload`.
std::wstring faultingInstaller(const TempFolder& folder, const std::wstring& name,
                               const Bytes& payload) {
  std::wstring withSettings = folder.file(name + L"-settings.exe");
  QuilBuffer buffer(shippedResource(10800));
  payload::settings::SettingsDocument settings = payload::settings::readSettingsDocument(buffer);
  settings.startMenuShortcuts = true;
  Bytes settingsBytes = writeSettingsDocument(settings);
  std::wstring copy = folder.file(name + L".exe");
  if (!copyWithResource(environmentPath(L"QUIL_TEST_BIN") + L"\\QuillavonSetupFaults.exe",
                        withSettings, 10800,
                        std::string(settingsBytes.begin(), settingsBytes.end())) ||
      !copyWithResource(withSettings, copy, 10700, std::string(payload.begin(), payload.end())))
    return L"";
  return copy;
}

// One run of an installer whose change `change` fails ("N", "N+"); whether that change came.
struct FailedRun {
  std::optional<std::uint32_t> exitCode;
  bool failed = false;
};

FailedRun runFailing(const std::wstring& installer, const std::wstring& change,
                     const TempFolder& folder) {
  std::wstring report = folder.file(L"failed.txt");
  ::DeleteFileW(report.c_str());
  ::SetEnvironmentVariableW(L"QUIL_FAIL_CHANGE", change.c_str());
  ::SetEnvironmentVariableW(L"QUIL_FAIL_REPORT", report.c_str());
  FailedRun run{runProcess(L"\"" + installer + L"\" " + kSilent, 120000, folder.path()), false};
  ::SetEnvironmentVariableW(L"QUIL_FAIL_CHANGE", nullptr);
  ::SetEnvironmentVariableW(L"QUIL_FAIL_REPORT", nullptr);
  run.failed = exists(report);
  return run;
}

std::string listed(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A file of the test with a time of its own, the same in every run.
bool plantFile(const std::wstring& path, const std::string& bytes) {
  if (!writeWholeFile(path, bytes)) return false;
  HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ULARGE_INTEGER time;
  time.QuadPart = (kJanuary2014 + 11644473600000LL) * 10000 + 1234567;  // not whole milliseconds
  FILETIME written{time.LowPart, time.HighPart};
  bool set = ::SetFileTime(file, nullptr, nullptr, &written);
  ::CloseHandle(file);
  return set && ::SetFileAttributesW(path.c_str(),
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

// Adds an entry to Windows' list for the restart, as an earlier run may have left one.
void addPendingDeletion(const std::wstring& path) {
  ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

void putValue(HKEY key, const wchar_t* name, DWORD type, const std::wstring& text) {
  ::RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1) * sizeof(wchar_t));
}

// An Add/Remove Programs entry that a removal cannot delete, for it holds a key of another
// program: the installation writes its values over the values there, of other types too.
bool plantStubbornEntry() {
  HKEY key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, (kUninstallKey + L"\\another program's").c_str(), 0,
                        nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey.c_str(), 0, KEY_WRITE, &key) !=
      ERROR_SUCCESS)
    return false;
  putValue(key, L"DisplayName", REG_EXPAND_SZ, L"%USERNAME%'s old name");
  putValue(key, L"NoModify", REG_SZ, L"no");
  putValue(key, L"Comments", REG_SZ, L"another program's value");
  ::RegCloseKey(key);
  return true;
}

class TransactionTest : public ReleaseEnvironmentTest {
 protected:
  void SetUp() override {
    ReleaseEnvironmentTest::SetUp();
    installer_ =
        faultingInstaller(folder_, L"new", modulePayload(u"kvt-1401100-0", {u"a.dll", u"b.txt"}));
    ASSERT_FALSE(installer_.empty());
  }
  void TearDown() override {
    runProcess(L"\"" + installer_ + L"\" -uninstall -silent -accepteulaalways", 120000);
    cleanUp();
    ReleaseEnvironmentTest::TearDown();
  }
  void cleanUp() {
    removeEverything();
    forgetPendingRestartPaths(installDir());
    forgetPendingRestartPaths(startMenuFolder());
  }
  MachineSnapshot snapshot() const { return takeSnapshot({folder_.path()}); }

  // Fails every change of the installation in turn, each run starting from what `prepare`
  // makes, and holds what it leaves to `expected`. Returns the number of changes.
  std::size_t failEveryChange(const std::wstring& when, const std::function<void()>& prepare,
                              const MachineSnapshot& expected) {
    for (std::size_t n = 1;; ++n) {
      prepare();
      std::wstring change = std::to_wstring(n) + when;
      FailedRun run = runFailing(installer_, change, folder_);
      if (!run.failed) {
        // Past the last change: the installation went through.
        EXPECT_EQ(run.exitCode, 3010u) << "no change " << n << when << " to fail";
        EXPECT_TRUE(exists(launcher()));
        fprintf(stderr, "CHANGES %zu\n", n - 1);
        return n - 1;
      }
      EXPECT_EQ(run.exitCode, 3040u) << "change " << n << when;
      std::vector<std::string> left = differences(expected, snapshot());
      EXPECT_EQ(listed(left), "") << "after change " << n << when << " failed";
      if (!left.empty() || n > 200) return n;
    }
  }

  TempFolder folder_;
  std::wstring installer_;
};

TEST_F(TransactionTest, AFreshInstallationWhoseChangeFailsLeavesTheMachineAsItWas) {
  for (const wchar_t* when : {L"", L"+"}) {
    SCOPED_TRACE(*when ? "changes failed just after they were made" : "changes failed before");
    // The installation makes the folder above its own too.
    ::RemoveDirectoryW((shellFolder(CSIDL_APPDATA) + L"\\Quillavon").c_str());
    // What an earlier run left for the restart at a path of the installation: a finished
    // installation withdraws it, a failed one leaves it. An entry whose values it overwrites.
    addPendingDeletion(launcher());
    ASSERT_TRUE(plantStubbornEntry());
    const MachineSnapshot before = snapshot();
    std::size_t changes = failEveryChange(
        when, [] {}, before);
    // At least: two folders, five files, the entry's six values, the Start-menu folder with
    // three shortcuts, the record's two keys with six values and the withdrawal.
    EXPECT_GE(changes, 2u + 5u + 6u + 4u + 8u + 1u);
    std::vector<std::wstring> pending = pendingRestartPaths();
    EXPECT_EQ(std::count(pending.begin(), pending.end(), launcher()), 0)
        << "the installation did not withdraw what was pending for its launcher";
    ASSERT_EQ(runProcess(L"\"" + installer_ + L"\" -uninstall -silent -accepteulaalways", 120000),
              3010u);
    cleanUp();
  }
}

// The same changes failing with an I/O error (the disk is full), as the installation meets them:
// a file, a folder, a shortcut or the record ends the run with 3030 and leaves nothing; the
// Add/Remove Programs entry is best effort, so the installation goes on without the entry it
// could not write whole, and keeps what was there; a failure to withdraw what an earlier run left
// for the restart is reported and the installation stands.
TEST_F(TransactionTest, AnInstallationWhoseChangeFindsTheDiskFullEndsWith3030OrDoesWithout) {
  std::vector<std::size_t> goneOn;
  DWORD entryValues = 0;
  for (std::size_t n = 1; n < 200; ++n) {
    ::RemoveDirectoryW((shellFolder(CSIDL_APPDATA) + L"\\Quillavon").c_str());
    addPendingDeletion(launcher());
    ASSERT_TRUE(plantStubbornEntry());
    const MachineSnapshot before = snapshot();
    FailedRun run = runFailing(installer_, std::to_wstring(n) + L",io", folder_);
    if (!run.failed) {
      EXPECT_EQ(run.exitCode, 3010u);
      EXPECT_GE(n, 26u) << "too few changes";
      HKEY entry;
      ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey.c_str(), 0, KEY_READ, &entry),
                ERROR_SUCCESS);
      ::RegQueryInfoKeyW(entry, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &entryValues,
                         nullptr, nullptr, nullptr, nullptr);
      ::RegCloseKey(entry);
      break;
    }
    if (run.exitCode == 3030u) {
      EXPECT_EQ(listed(differences(before, snapshot())), "") << "after change " << n << " failed";
      cleanUp();
      continue;
    }
    ASSERT_EQ(run.exitCode, 3010u) << "change " << n;
    goneOn.push_back(n);
    EXPECT_TRUE(exists(launcher()));
    // The entry as it was, or the installation's own, never a part of it.
    std::optional<std::wstring> name = stringValue(kUninstallKey, L"DisplayName");
    std::optional<DWORD> noModify = dwordValue(kUninstallKey, L"NoModify");
    EXPECT_EQ(name.has_value(), noModify.has_value()) << "a part of the entry after change " << n;
    EXPECT_EQ(stringValue(kUninstallKey, L"Comments"), L"another program's value");
    ASSERT_EQ(runProcess(L"\"" + installer_ + L"\" -uninstall -silent -accepteulaalways", 120000),
              3010u);
    cleanUp();
  }
  // Each value of the entry (which holds another program's value besides) and the withdrawal.
  EXPECT_EQ(goneOn.size(), entryValues - 1 + 1);
}

TEST_F(TransactionTest, AFailedInstallationOverAPreviousOneLeavesWhatItsRemovalLeaves) {
  const std::wstring old =
      faultingInstaller(folder_, L"old", modulePayload(u"kvt-1400900-0", {u"a.dll", u"old.dll"}));
  ASSERT_FALSE(old.empty());
  std::optional<HeldFile> held;
  // The previous installation, a file of the new version that its removal does not know and
  // the new one replaces, a file of its own that the removal cannot take (held open), and what
  // an earlier run left for the restart.
  auto previousInstallation = [&] {
    held.reset();
    cleanUp();
    ASSERT_EQ(runProcess(L"\"" + old + L"\" " + kSilent, 120000), 3010u);
    ASSERT_TRUE(plantFile(installed(L"kvt-1401100-0-b.txt"), "the user's own b"));
    held.emplace(installed(L"kvt-1400900-0-old.dll"));
    ASSERT_TRUE(held->held());
    addPendingDeletion(launcher());
  };

  // What the removal alone leaves: an uninstallation of the same previous installation.
  previousInstallation();
  ASSERT_EQ(runProcess(L"\"" + installer_ + L"\" -uninstall -silent -accepteulaalways", 120000),
            3010u);
  const MachineSnapshot removed = snapshot();
  EXPECT_TRUE(exists(installed(L"kvt-1400900-0-old.dll")));
  EXPECT_EQ(readWholeFile(installed(L"kvt-1401100-0-b.txt")), "the user's own b");

  for (const wchar_t* when : {L"", L"+"}) {
    SCOPED_TRACE(*when ? "changes failed just after they were made" : "changes failed before");
    std::size_t changes = failEveryChange(when, previousInstallation, removed);
    // At least: five files (one of them replaced), the entry's key with six values, the
    // Start-menu folder with three shortcuts, the record's two keys with six values, the held
    // file handed over for the restart and the withdrawal.
    EXPECT_GE(changes, 5u + 7u + 4u + 8u + 2u);
    EXPECT_EQ(readWholeFile(installed(L"kvt-1401100-0-b.txt")), "the bytes of kvt-1401100-0-b.txt");
  }
  held.reset();
}

}  // namespace
}  // namespace quil::test
