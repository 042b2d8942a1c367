// The Add/Remove Programs entry as the control panel, package managers and management tools read
// it after a real installation: every value with its type and data, for the release build and for
// internal builds with their own names and support pages, and nothing of it after the
// uninstallation.
#include <windows.h>
// The version resource functions, after windows.h.
#include <gtest/gtest.h>
#include <winver.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/harness.h"
#include "common/installation.h"
#include "common/scratch_folder.h"
#include "payload/settings/settings_format.h"
#include "support/text_codecs.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

struct StoredValue {
  DWORD type = 0;
  std::string data;
  bool operator==(const StoredValue&) const = default;
};

// REG_SZ as Windows stores it: UTF-16LE with its terminating zero.
StoredValue text(const std::wstring& value) {
  const char* bytes = reinterpret_cast<const char*>(value.c_str());
  return {REG_SZ, std::string(bytes, bytes + (value.size() + 1) * sizeof(wchar_t))};
}

StoredValue dword(DWORD value) {
  return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

std::string describe(const StoredValue& value) {
  std::string shown = "type " + std::to_string(value.type) + ":";
  if (value.type == REG_SZ && value.data.size() % 2 == 0) {
    std::wstring units(value.data.size() / 2, L'\0');
    value.data.copy(reinterpret_cast<char*>(units.data()), value.data.size());
    return shown + " \"" + encodeUtf8String(win::fromWide(units.c_str())) + "\" (" +
           std::to_string(value.data.size()) + " bytes)";
  }
  for (unsigned char c : value.data) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", c);
    shown += hex;
  }
  return shown;
}

// Every value of a key of the user's registry by name; none when the key does not exist.
std::optional<std::map<std::wstring, StoredValue>> valuesOf(const std::wstring& path) {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::map<std::wstring, StoredValue> values;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = 256, type = 0, size = 0;
    if (::RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
      break;
    }
    std::string data(size, '\0');
    nameLength = 256;
    ::RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                    reinterpret_cast<BYTE*>(data.data()), &size);
    values[std::wstring(name, nameLength)] = {type, data.substr(0, size)};
  }
  ::RegCloseKey(key);
  return values;
}

// The product version that Windows reads from a program's version resource.
std::wstring productVersionOf(const std::wstring& program) {
  DWORD handle = 0;
  DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &handle);
  if (size == 0) return L"(no version resource)";
  std::vector<char> info(size);
  if (!::GetFileVersionInfoW(program.c_str(), 0, size, info.data())) return L"(unreadable)";
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion", &value,
                        &length) ||
      length == 0) {
    return L"(no product version)";
  }
  return static_cast<const wchar_t*>(value);
}

// What the files the installation wrote into `folder` take, in kilobytes rounded up: every file
// but the record of its starts that the sample client writes itself.
DWORD installedKilobytes(const std::wstring& folder) {
  unsigned long long bytes = 0;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (std::wstring(found.cFileName) == L"quillauncher-calls.txt") continue;
    bytes += (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return static_cast<DWORD>((bytes + 1023) / 1024);
}

std::wstring localDate() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  wchar_t date[16];
  std::swprintf(date, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return date;
}

// Every language's "InstallStandard" text with `address` as its support page, or without one.
void setSupportPage(payload::settings::SettingsDocument& settings,
                    const std::optional<std::wstring>& address) {
  for (payload::settings::LanguageBlock& language : settings.languages) {
    for (auto& [key, value] : language.texts) {
      if (key != u"InstallStandard") continue;
      value = address ? u"Use a standard installer from " + win::fromWide(address->c_str()) + u"."
                      : u"Use a standard installer.";
    }
  }
}

class ProgramEntryTest : public ReleaseEnvironmentTest {};

TEST_F(ProgramEntryTest, EveryValueWithItsTypeAndDataThenNothing) {
  struct Case {
    const char* what;
    std::wstring environment;
    std::optional<std::wstring> changedSupportPage;  // none: the shipped texts' page
    bool keepsShippedPage;
    std::optional<std::wstring> urlInfoAbout;
  };
  const Case cases[] = {
      {"release build", L"", std::nullopt, true, L"https://support.quillavon.example/install"},
      {"internal build with its own support page", L"TEST", L"https://test.quillavon.example/help",
       false, L"https://test.quillavon.example/help"},
      {"internal build without a support page", L"TEST", std::nullopt, false, std::nullopt},
  };
  const std::wstring release = productVersionOf(installer());
  ASSERT_EQ(release, L"1406191") << "the installer's version resource names its release";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    const std::wstring program =
        installerWithSettings(folder, [&](payload::settings::SettingsDocument& settings) {
          settings.environmentName = win::fromWide(c.environment.c_str());
          if (!c.keepsShippedPage) setSupportPage(settings, c.changedSupportPage);
        });
    ASSERT_NE(program, L"");
    EXPECT_EQ(productVersionOf(program), release) << "the copy keeps the program's version";
    const Environment environment{c.environment};
    const std::wstring before = localDate();
    ASSERT_EQ(runProcess(L"\"" + program + L"\" -silent -accepteulaalways -installonly", 120000),
              3010u);
    const std::wstring after = localDate();

    const std::wstring quotedLauncher = L"\"" + environment.launcher() + L"\"";
    const std::wstring uninstall = quotedLauncher + L" -uninstall -launchrunonce:false";
    std::map<std::wstring, StoredValue> expected = {
        {L"DisplayName", text(environment.displayName())},
        {L"UninstallString", text(uninstall)},
        {L"Publisher", text(L"Quillavon ApS")},
        {L"DisplayIcon", text(quotedLauncher)},
        {L"NoRepair", dword(1)},
        {L"NoModify", dword(1)},
        {L"DisplayVersion", text(release)},
        {L"InstallLocation", text(environment.directory())},
        {L"EstimatedSize", dword(installedKilobytes(environment.directory()))},
        {L"InstallDate", text(before)},
        {L"QuietUninstallString", text(uninstall + L" -silent -accepteulaalways")},
    };
    if (c.urlInfoAbout) expected[L"URLInfoAbout"] = text(*c.urlInfoAbout);
    std::optional<std::map<std::wstring, StoredValue>> values =
        valuesOf(environment.uninstallKey());
    ASSERT_TRUE(values) << "no entry";
    // A run that began before midnight and ended after it may carry either date.
    if (before != after && (*values)[L"InstallDate"] == text(after)) {
      expected[L"InstallDate"] = text(after);
    }
    for (const auto& [name, value] : expected) {
      auto found = values->find(name);
      if (found == values->end()) {
        ADD_FAILURE() << "no value " << encodeUtf8String(win::fromWide(name.c_str()));
        continue;
      }
      EXPECT_EQ(found->second, value)
          << encodeUtf8String(win::fromWide(name.c_str())) << ": " << describe(found->second)
          << ", expected " << describe(value);
    }
    for (const auto& [name, value] : *values) {
      EXPECT_TRUE(expected.count(name))
          << "an unexpected value " << encodeUtf8String(win::fromWide(name.c_str())) << " "
          << describe(value);
    }
    EXPECT_GT(installedKilobytes(environment.directory()), 0u);

    // The quiet uninstall command starts the launcher with the installer's silent switches (the
    // sample launcher only records how it was started).
    const std::wstring calls = environment.directory() + L"\\quillauncher-calls.txt";
    ASSERT_TRUE(::DeleteFileW(calls.c_str()));
    EXPECT_EQ(runProcess(uninstall + L" -silent -accepteulaalways", 60000), 0u);
    EXPECT_EQ(
        readWholeFile(calls),
        encodeUtf8String(win::fromWide((uninstall + L" -silent -accepteulaalways\r\n").c_str())));

    EXPECT_EQ(runProcess(L"\"" + program + L"\" -uninstall -silent -accepteulaalways", 120000),
              3010u);
    EXPECT_EQ(valuesOf(environment.uninstallKey()), std::nullopt) << "the entry is still there";
    removeEverything();
  }
}

}  // namespace
}  // namespace quil::test
