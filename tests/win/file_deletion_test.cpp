// Deleting only what lies where its name is, and final paths under every spelling.
#include "win/file_deletion.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "common/wine.h"
#include "support/errors.h"
#include "win/final_path.h"
#include "win/scratch_folder.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// Each test gets two sibling folders: "installation", which deletions are checked against, and
// "user" beside it, so that a link in the first can lead out to a file in the second.
class FileDeletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE((folder_ / u"installation").makeDirectory());
    ASSERT_TRUE((folder_ / u"user").makeDirectory());
    within_ = finalPathOf(folder_ / u"installation");
    // Where the system tells no final paths, within_ may stay empty, and the tests below must cope
    // with that.
    if (finalPathsKnown()) {
      ASSERT_TRUE(within_);
    }
  }
  // Runs before the members are destroyed, so the links are gone before folder_ is.
  void TearDown() override {
    for (const std::wstring& link : links_) EXPECT_TRUE(quil::test::removeUnixLink(link));
  }
  // Makes a link at the first path that leads to the second. A failed link is not recorded, so
  // TearDown never tries to remove it.
  bool link(const FilePath& at, const FilePath& target) {
    std::wstring path(wide(at.toString()));
    if (!quil::test::makeUnixLink(path, std::wstring(wide(target.toString())))) return false;
    links_.push_back(path);
    return true;
  }

  test::TempFolderPath folder_;
  std::optional<std::u16string> within_;
  std::vector<std::wstring> links_;
};

TEST_F(FileDeletionTest, FinalPathsOfEverySpelling) {
  FilePath file = folder_.file(u"installation\\Quillavon Client.exe", "x");
  std::optional<std::u16string> final = finalPathOf(file);
  if (!finalPathsKnown()) GTEST_SKIP() << "this Windows tells no final paths";
  ASSERT_TRUE(final);
  EXPECT_NE(final->substr(0, 4), u"\\\\?\\");
  EXPECT_TRUE(finalPathIsBelow(*final, *within_));
  std::vector<FilePath> spellings{FilePath(file.toString() + u"."),
                                  FilePath(u"\\\\?\\" + file.toString())};
  if (auto alias = quil::test::throughRootDrive(std::wstring(wide(file.toString()))))
    spellings.emplace_back(fromWide(alias->c_str()));
  // The call returns 0 when it fails, and then this spelling is left out.
  wchar_t shortName[MAX_PATH];
  if (::GetShortPathNameW(wide(file.toString()), shortName, MAX_PATH))
    spellings.emplace_back(fromWide(shortName));
  for (const FilePath& spelt : spellings)
    EXPECT_EQ(finalPathOf(spelt), final)
        << std::string(spelt.toString().begin(), spelt.toString().end());
  EXPECT_FALSE(finalPathOf(folder_ / u"missing"));

  const struct {
    std::u16string_view path, folder;
    bool below;
  } cases[] = {
      {u"C:\\a\\b", u"C:\\a", true},  {u"c:\\A\\B\\c", u"C:\\a", true},
      {u"C:\\ab", u"C:\\a", false},   {u"C:\\a", u"C:\\a", false},
      {u"C:\\a", u"C:\\", true},      {u"\\\\s\\share\\x", u"\\\\s\\share", true},
      {u"D:\\a\\b", u"C:\\a", false}, {u"C:\\a\\b", u"", false},
  };
  // "C:\ab" begins with the text "C:\a" but the next character is no backslash, so it is not below
  // it. "C:\" already ends with its separator, a folder is not below itself, and nothing is below
  // an empty folder text.
  for (const auto& c : cases) {
    EXPECT_EQ(finalPathIsBelow(c.path, c.folder), c.below)
        << std::string(c.path.begin(), c.path.end());
  }
}

TEST_F(FileDeletionTest, AFileInsideIsDeletedAFolderOrALinkIsNot) {
  FilePath own = folder_.file(u"installation\\own.dll", "ours");
  EXPECT_EQ(deleteFileWithin(own, within_), FileDeletion::kDeleted);
  EXPECT_FALSE(own.exists());
  ASSERT_TRUE((folder_ / u"installation\\setup.cfg").makeDirectory());
  EXPECT_EQ(deleteFileWithin(folder_ / u"installation\\setup.cfg", within_), FileDeletion::kFolder);
  EXPECT_TRUE((folder_ / u"installation\\setup.cfg").isDirectory());

  // Missing, read-only, held without sharing its deletion: the call's own errors.
  auto codeOf = [&](const FilePath& file) -> std::uint32_t {
    try {
      deleteFileWithin(file, within_);
    } catch (const WindowsIoError& error) {
      return error.code();
    }
    // No error gives 0, which equals none of the codes expected below, so a deletion that wrongly
    // succeeds fails the test.
    return 0;
  };
  EXPECT_EQ(codeOf(folder_ / u"installation\\missing.dll"), ERROR_FILE_NOT_FOUND);
  FilePath readOnly = folder_.file(u"installation\\read-only.dll", "x");
  ASSERT_TRUE(::SetFileAttributesW(wide(readOnly.toString()), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(codeOf(readOnly), ERROR_ACCESS_DENIED);
  // Windows refuses to delete a read-only file, so the attribute is taken off again to leave the
  // file removable.
  EXPECT_TRUE(::SetFileAttributesW(wide(readOnly.toString()), FILE_ATTRIBUTE_NORMAL));
  FilePath held = folder_.file(u"installation\\held.dll", "x");
  // FILE_SHARE_DELETE is left out on purpose: while this handle is open, a deletion ends in a
  // sharing violation. It stays open to the end of the test.
  ScopedHandle handle(::CreateFileW(wide(held.toString()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  ASSERT_TRUE(handle);
  EXPECT_EQ(codeOf(held), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(held.exists());

  // A link to a user's file: under Wine DeleteFileW would delete the user's file.
  FilePath thesis = folder_.file(u"user\\thesis.docx", "the user's");
  // The link is not even tried where final paths are unknown, and the skip ends the test before
  // the checks below.
  if (!finalPathsKnown() || !link(folder_ / u"installation\\cache.xml", thesis))
    GTEST_SKIP() << "no links can be made here";
  EXPECT_EQ(deleteFileWithin(folder_ / u"installation\\cache.xml", within_),
            FileDeletion::kOutside);
  // By its name the link lies in the installation folder, but its final path is in "user"; the
  // held file is the counterexample.
  EXPECT_FALSE(liesWithin(folder_ / u"installation\\cache.xml", within_));
  EXPECT_TRUE(liesWithin(held, within_));
  EXPECT_EQ(test::readWholeFile(thesis), "the user's");
  // Without a folder to check against, the deletion is what DeleteFileW does.
  FilePath plain = folder_.file(u"installation\\plain.txt", "x");
  EXPECT_EQ(deleteFileWithin(plain, std::nullopt), FileDeletion::kDeleted);
}

}  // namespace
}  // namespace quil::win
