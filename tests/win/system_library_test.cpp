#include "win/system_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/harness.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/wine.h"

namespace quil::win {
namespace {

std::wstring systemFolder() {
  wchar_t folder[MAX_PATH];
  UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length);
}

std::wstring folderOf(HMODULE module) {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring text(path, length);
  return text.substr(0, text.find_last_of(L'\\'));
}

bool sameText(const std::wstring& a, const std::wstring& b) {
  return ::lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

TEST(SystemLibraryTest, TakesTheSystemFolderNotTheProgramFolder) {
  HMODULE riched = loadSystemLibrary(u"Riched20.dll");
  ASSERT_NE(riched, nullptr);
  EXPECT_TRUE(sameText(folderOf(riched), systemFolder()));

  // A library that exists only beside the program is not loaded.
  std::wstring planted = folderOf(nullptr) + L"\\quilplanted.dll";
  ASSERT_TRUE(::CopyFileW((systemFolder() + L"\\version.dll").c_str(), planted.c_str(), FALSE));
  EXPECT_EQ(loadSystemLibrary(u"quilplanted.dll"), nullptr);
  HMODULE byName = ::LoadLibraryW(L"quilplanted.dll");
  EXPECT_NE(byName, nullptr);  // what a search by name would have taken
  if (byName) ::FreeLibrary(byName);
  ::DeleteFileW(planted.c_str());
}

// What a copy of this program does beside planted libraries (QUIL_LIBRARY_CHILD names the
// case); it tells the parent by its exit code and the marks the planted libraries leave.
TEST(SystemLibraryChild, LoadsBesidePlantedLibraries) {
  wchar_t mode[32];
  if (::GetEnvironmentVariableW(L"QUIL_LIBRARY_CHILD", mode, 32) == 0) GTEST_SKIP();
  std::wstring which = mode;
  if (which == L"restricted") {
    restrictLibrarySearch();
    // Not even by its name: the program's folder is out of the search.
    EXPECT_EQ(::LoadLibraryW(L"quilplanted.dll"), nullptr);
  } else if (which == L"by name") {
    EXPECT_NE(::LoadLibraryW(L"quilplanted.dll"), nullptr);
  }
  // The rich edit library imports usp10.dll, which lies beside this program too.
  HMODULE riched = loadSystemLibrary(u"Riched20.dll");
  ASSERT_NE(riched, nullptr);
  EXPECT_TRUE(sameText(folderOf(riched), systemFolder()));
  EXPECT_TRUE(sameText(folderOf(::GetModuleHandleW(L"usp10.dll")), systemFolder()));
}

// Where the search can be narrowed (as under Wine) and where it cannot (Windows XP, whose path
// the "unrestricted" case takes), neither the library nor its imports come from beside the
// program; a library loaded by its name alone does, which shows that the planting works.
TEST(SystemLibraryTest, NeitherTheLibraryNorItsImportsComeFromBesideTheProgram) {
  test::TempFolder folder;
  wchar_t self[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring child = folder.file(L"quil-library-child.exe");
  ASSERT_TRUE(::CopyFileW(std::wstring(self, length).c_str(), child.c_str(), FALSE));
  std::wstring marker = test::environmentPath(L"QUIL_TEST_BIN") + L"\\quil-marker.dll";
  const std::vector<std::string> planted = {"usp10.dll", "riched20.dll", "quilplanted.dll"};
  for (const std::string& name : planted) {
    ASSERT_TRUE(::CopyFileW(marker.c_str(),
                            folder.file(std::wstring(name.begin(), name.end())).c_str(), FALSE));
  }
  test::NativeLibrariesFirst overrides({L"quil-library-child.exe"}, planted);
  test::NoCrashDialog noCrashDialog;

  auto marked = [&] {
    std::vector<std::string> found;
    for (const std::string& name : planted) {
      std::wstring mark = folder.file(std::wstring(name.begin(), name.end()) + L".loaded");
      if (::GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES) found.push_back(name);
      ::DeleteFileW(mark.c_str());
    }
    return found;
  };
  const struct {
    const wchar_t* mode;
    std::vector<std::string> expectedMarks;
  } cases[] = {
      {L"restricted", {}},
      {L"unrestricted", {}},
      {L"by name", {"quilplanted.dll"}},
  };
  for (const auto& c : cases) {
    ::SetEnvironmentVariableW(L"QUIL_LIBRARY_CHILD", c.mode);
    std::optional<std::uint32_t> code = test::runProcess(
        L"\"" + child + L"\" --gtest_filter=SystemLibraryChild.* --gtest_brief=1", 60000);
    ::SetEnvironmentVariableW(L"QUIL_LIBRARY_CHILD", nullptr);
    EXPECT_EQ(code, 0u) << testing::PrintToString(std::wstring(c.mode));
    EXPECT_EQ(marked(), c.expectedMarks) << testing::PrintToString(std::wstring(c.mode));
  }
}

}  // namespace
}  // namespace quil::win
