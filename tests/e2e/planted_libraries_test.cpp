// Libraries planted beside the programs: the installer is started from a downloads folder where
// anyone may leave a library under the name of a Windows library. Neither the installer nor the
// sample client may load one: they import only libraries that Windows always takes from the
// system folder, and load every other from there.
//
// Wine does not keep the known libraries of Windows: with a native-first override it loads a
// planted user32.dll or msvcrt.dll for a program's imports, and so the libraries that its own
// user32, shell32 and advapi32 import at process start (version, imm32, ...). For those names
// the tests check the import tables against the known libraries instead of planting.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/harness.h"
#include "common/installation.h"
#include "common/scratch_folder.h"
#include "common/wine.h"

namespace quil::test {
namespace {

// Libraries that Windows 2000, XP, Vista, 7 and 8 take from the system folder for any program
// (listed under Session Manager\KnownDLLs on each). msvcrt.dll is listed from Windows Vista on;
// 2000 and XP take it as a library that the listed ones (advapi32, shell32) import.
const std::set<std::string> kKnownLibraries = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll",    "imagehlp.dll", "kernel32.dll",
    "msvcrt.dll",   "ole32.dll",    "oleaut32.dll", "rpcrt4.dll",   "shell32.dll",
    "urlmon.dll",   "user32.dll",   "wininet.dll",  "wldap32.dll"};

// Libraries that are loaded at run time: by the installer (the multimedia timer, the process
// status functions, the rich edit and the common controls) and by those libraries or by
// Windows for a window (the sound mapper of winmm, the script processor of the rich edit,
// automation, themes).
const std::vector<std::string> kLoadedAtRunTime = {"winmm.dll",    "psapi.dll",   "riched20.dll",
                                                   "comctl32.dll", "msacm32.dll", "usp10.dll",
                                                   "oleaut32.dll", "uxtheme.dll"};

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

// The names of the libraries a program imports, from the import directory of its file.
std::vector<std::string> importedLibraries(const std::wstring& program) {
  std::string image = readWholeFile(program);
  auto at = [&](std::size_t offset, std::size_t size) -> const char* {
    return offset + size <= image.size() ? image.data() + offset : nullptr;
  };
  std::vector<std::string> names;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
  if (!dos) return names;
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
      at(static_cast<std::size_t>(dos->e_lfanew), sizeof(IMAGE_NT_HEADERS32)));
  if (!headers) return names;
  const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
      reinterpret_cast<const char*>(&headers->OptionalHeader) +
      headers->FileHeader.SizeOfOptionalHeader);
  auto fileOffset = [&](DWORD rva) -> std::size_t {
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i) {
      const IMAGE_SECTION_HEADER& section = sections[i];
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
        return rva - section.VirtualAddress + section.PointerToRawData;
      }
    }
    return image.size();
  };
  DWORD directory =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (std::size_t offset = fileOffset(directory);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        at(offset, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
    if (!entry || entry->Name == 0) break;
    const char* name = at(fileOffset(entry->Name), 1);
    if (!name) break;
    names.push_back(
        lowerCase(std::string(name, strnlen(name, image.data() + image.size() - name))));
  }
  return names;
}

std::wstring wideName(const std::string& name) { return std::wstring(name.begin(), name.end()); }

// Copies of the installer and the sample client in a folder of their own, beside a marking
// library under every name that `names` holds; each run sees those names overridden native
// first, as a library of Windows placed beside a program would be taken.
class PlantedLibrariesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installer_ = folder_.file(L"QuillavonSetup.exe");
    client_ = folder_.file(L"QuillavonClient.exe");
    ASSERT_TRUE(::CopyFileW((environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonSetup.exe").c_str(),
                            installer_.c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW((environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonClient.exe").c_str(),
                            client_.c_str(), FALSE));
  }
  void TearDown() override {
    overrides_.reset();
    if (installed_) removeInstallation();
  }

  // Plants the marking library under each name, overridden native first for the programs.
  void plant(const std::vector<std::string>& names) {
    std::wstring marker = environmentPath(L"QUIL_TEST_BIN") + L"\\quil-marker.dll";
    for (const std::string& name : names) {
      ASSERT_TRUE(::CopyFileW(marker.c_str(), folder_.file(wideName(name)).c_str(), FALSE)) << name;
      planted_.push_back(name);
    }
    overrides_.emplace(std::vector<std::wstring>{L"QuillavonSetup.exe", L"QuillavonClient.exe",
                                                 L"quil-winmm-import.exe"},
                       names);
  }

  std::optional<std::uint32_t> run(const std::wstring& commandLine) {
    return runProcess(commandLine, 120000);
  }

  // The planted libraries that some process loaded.
  std::vector<std::string> marked() const {
    std::vector<std::string> loaded;
    for (const std::string& name : planted_) {
      if (::GetFileAttributesW(folder_.file(wideName(name) + L".loaded").c_str()) !=
          INVALID_FILE_ATTRIBUTES) {
        loaded.push_back(name);
      }
    }
    return loaded;
  }

  TempFolder folder_;
  std::wstring installer_;
  std::wstring client_;
  std::vector<std::string> planted_;
  bool installed_ = false;
  NoCrashDialog noCrashDialog_;
  std::optional<NativeLibrariesFirst> overrides_;
};

TEST_F(PlantedLibrariesTest, ProgramsImportOnlyLibrariesWindowsTakesFromTheSystemFolder) {
  for (const std::wstring& program : {installer_, client_}) {
    std::vector<std::string> imports = importedLibraries(program);
    EXPECT_TRUE(std::find(imports.begin(), imports.end(), "kernel32.dll") != imports.end())
        << "the import directory was not read";
    for (const std::string& name : imports) {
      EXPECT_TRUE(kKnownLibraries.count(name))
          << name << " imported by " << testing::PrintToString(program);
    }
  }
}

TEST_F(PlantedLibrariesTest, NoLibraryBesideTheProgramsIsLoaded) {
  // Every imported name that is no known library, and every library loaded at run time.
  std::set<std::string> names(kLoadedAtRunTime.begin(), kLoadedAtRunTime.end());
  for (const std::wstring& program : {installer_, client_}) {
    for (const std::string& name : importedLibraries(program)) {
      if (!kKnownLibraries.count(name)) names.insert(name);
    }
  }
  plant(std::vector<std::string>(names.begin(), names.end()));

  // The control: a program that imports winmm takes the planted one.
  std::wstring control = folder_.file(L"quil-winmm-import.exe");
  ASSERT_TRUE(::CopyFileW((environmentPath(L"QUIL_TEST_BIN") + L"\\quil-winmm-import.exe").c_str(),
                          control.c_str(), FALSE));
  EXPECT_EQ(run(L"\"" + control + L"\""), 0u);
  ASSERT_EQ(marked(), std::vector<std::string>{"winmm.dll"}) << "the planting shows nothing";
  ASSERT_TRUE(::DeleteFileW(folder_.file(L"winmm.dll.loaded").c_str()));

  // A silent installation, which starts the installed client and waits for it.
  installed_ = true;
  EXPECT_EQ(run(L"\"" + installer_ + L"\" -silent -accepteulaalways -installonly"), 3010u);
  std::string calls = readWholeFile(installDir() + L"\\quillauncher-calls.txt");
  EXPECT_NE(calls.find(" -installonly\r\n"), std::string::npos) << "the client did not run";
  EXPECT_EQ(marked(), std::vector<std::string>{});

  // The licence dialog (the rich edit control, the window icon of the common controls),
  // declined.
  StartedProcess dialogRun(L"\"" + installer_ + L"\"");
  ASSERT_TRUE(dialogRun.started());
  // A visible window of the process with the licence dialog's reject button (15).
  HWND dialog = waitForWindowOf(
      dialogRun.id(), [](HWND window) { return ::GetDlgItem(window, 15) != nullptr; }, 30000);
  ASSERT_NE(dialog, nullptr) << "no licence dialog";
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(15, BN_CLICKED), 0);  // the reject button
  EXPECT_EQ(dialogRun.exitCode(30000), 3020u);
  EXPECT_EQ(marked(), std::vector<std::string>{});

  // The client copy, started as a shortcut would start it; install-only, it ends by itself.
  EXPECT_EQ(run(L"\"" + client_ + L"\" -inv:startmenu -installonly"), 0u);
  EXPECT_NE(readWholeFile(folder_.file(L"quillauncher-calls.txt")).find("-inv:startmenu"),
            std::string::npos);
  EXPECT_EQ(marked(), std::vector<std::string>{});
}

}  // namespace
}  // namespace quil::test
