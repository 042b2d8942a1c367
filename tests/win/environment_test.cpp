/*
 * Reads and expands variables that the tests set in their own process, then asks the shell for
 * folders of the current user. The variable tests cover buffer growth, letter case and absent
 * values; the folder tests check real directories and how unknown ids are reported.
 */
#include "win/environment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/errors.h"
#include "win/file_path.h"
#include "win/shell_folders.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// Sets a variable of this process for the lifetime of the owner.
class ScopedVariable {
 public:
  // Keeps only the pointer to the name, which must outlive this object; the tests pass literals.
  ScopedVariable(const wchar_t* name, const std::u16string& value) : name_(name) {
    ::SetEnvironmentVariableW(name, wide(value));
  }
  // A null value deletes the variable. A value it had before is not restored.
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, nullptr); }
  // A copy would delete the variable while the original still counts on it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
};

TEST(EnvironmentTest, Variables) {
  ScopedVariable shortValue(L"QUIL_TEST_SHORT", u"file,console");
  const std::u16string longText(1000, u'v');
  ScopedVariable longValue(L"QUIL_TEST_LONG", longText);
  // Exactly the first buffer's size, and one character less.
  ScopedVariable thirty(L"QUIL_TEST_30", std::u16string(30, u't'));
  // With its terminating null, a value of 29 characters just fills a buffer of 30, while one of 30
  // needs 31 and has to be read again.
  ScopedVariable twentyNine(L"QUIL_TEST_29", std::u16string(29, u't'));
  EXPECT_EQ(environmentVariable(u"QUIL_TEST_SHORT"), u"file,console");
  // Windows ignores letter case in variable names.
  EXPECT_EQ(environmentVariable(u"quil_test_short"), u"file,console");
  EXPECT_EQ(environmentVariable(u"QUIL_TEST_LONG"), longText);
  EXPECT_EQ(environmentVariable(u"QUIL_TEST_30"), std::u16string(30, u't'));
  EXPECT_EQ(environmentVariable(u"QUIL_TEST_29"), std::u16string(29, u't'));
  EXPECT_EQ(environmentVariable(u"QUIL_TEST_MISSING"), std::nullopt);
  EXPECT_EQ(environmentVariable(std::nullopt), std::nullopt);
}

TEST(EnvironmentTest, EmptyVariableIsNone) {
  ScopedVariable empty(L"QUIL_TEST_EMPTY", u"");
  // A variable that is set but empty cannot be told from a missing one by the result.
  EXPECT_EQ(environmentVariable(u"QUIL_TEST_EMPTY"), std::nullopt);
}

TEST(EnvironmentTest, Expansion) {
  ScopedVariable base(L"QUIL_TEST_BASE", u"C:\\Users\\someone");
  const std::u16string longText(500, u'w');
  ScopedVariable longValue(L"QUIL_TEST_LONG", longText);
  EXPECT_EQ(expandEnvironment(u"%QUIL_TEST_BASE%\\AppData"), u"C:\\Users\\someone\\AppData");
  EXPECT_EQ(expandEnvironment(u"%quil_test_base%"), u"C:\\Users\\someone");
  // An unknown name stays in the text with its percent signs and raises no error.
  EXPECT_EQ(expandEnvironment(u"%QUIL_TEST_UNKNOWN%\\x"), u"%QUIL_TEST_UNKNOWN%\\x");
  EXPECT_EQ(expandEnvironment(u"plain"), u"plain");
  EXPECT_EQ(expandEnvironment(u""), u"");
  // 32 characters expand to 1000, so the length of the input says nothing about the room the
  // result needs.
  EXPECT_EQ(expandEnvironment(u"%QUIL_TEST_LONG%%QUIL_TEST_LONG%"), longText + longText);
}

TEST(ShellFoldersTest, FoldersOfTheUser) {
  for (int id : {kFolderPrograms, kFolderDesktop, kFolderAppData, kFolderLocalAppData}) {
    std::optional<std::u16string> folder = shellFolderPath(id);
    ASSERT_TRUE(folder) << id;
    FilePath path(*folder);
    EXPECT_EQ(path.prefix().size(), 3u) << id;  // a drive root: absolute
    EXPECT_TRUE(path.isDirectory()) << id;
  }
  // Different ids must lead to different folders; the loop above would also pass if the id were
  // ignored.
  EXPECT_NE(FilePath(*shellFolderPath(kFolderAppData)), FilePath(*shellFolderPath(kFolderDesktop)));
  // An id that names no folder.
  EXPECT_EQ(shellFolderPath(0x7E), std::nullopt);
}

TEST(ShellFoldersTest, KnownFolderLocalLow) {
  std::optional<std::u16string> folder =
      knownFolderPath(kFolderIdLocalAppDataLow, kKnownFolderCreate);
  ASSERT_TRUE(folder);
  FilePath path(*folder);
  EXPECT_TRUE(path.isDirectory());
  EXPECT_TRUE(equalsIgnoreCase(path.name(), u"LocalLow"));
}

TEST(ShellFoldersTest, UnknownKnownFolderRaises) {
  constexpr GUID kNoSuchFolder = {
      0x12345678, 0x1234, 0x1234, {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34}};
  // Unlike shellFolderPath, which returns nullopt for an unknown id, this function throws.
  EXPECT_THROW(knownFolderPath(kNoSuchFolder, 0), WindowsIoError);
}

}  // namespace
}  // namespace quil::win
