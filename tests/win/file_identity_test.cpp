/*
 * Checks that one file or folder is recognised under two different path spellings, and that
 * containment holds across them. The fixture makes two sibling folders, each with a program of the
 * same name, and asks for a second route to them through Wine's root drive. Both tests then mix
 * the two routes, comparing identities directly in one and through liesInside in the other.
 */
#include "win/file_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/wine.h"
#include "win/scratch_folder.h"
#include "win/wide_text.h"

namespace quil::win {
namespace {

// The scratch folder (under C:\users\...) as Wine's Z: drive reaches it too.
class FileIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE((folder_ / u"client").makeDirectory());
    ASSERT_TRUE((folder_ / u"client2").makeDirectory());
    folder_.file(u"client\\QuillavonClient.exe", "client");
    folder_.file(u"client2\\QuillavonClient.exe", "another");
    std::optional<std::wstring> alias =
        quil::test::throughRootDrive(wide(folder_.path().toString()));
    // Skipping in SetUp keeps the test body from running, so onZ does not dereference an empty
    // alias_.
    if (!alias) GTEST_SKIP() << "no second spelling of the folder outside Wine";
    alias_ = FilePath(fromWide(alias->c_str()));
  }

  FilePath onC(std::u16string_view child) const { return folder_ / child; }
  FilePath onZ(std::u16string_view child) const { return FilePath(*alias_, child); }

  test::TempFolderPath folder_;
  std::optional<FilePath> alias_;
};

TEST_F(FileIdentityTest, TheSameFileHasOneIdentityUnderEverySpelling) {
  // If both routes gave the same text, the equalities below would prove nothing about identity.
  ASSERT_NE(onC(u"client").toString(), onZ(u"client").toString());
  std::optional<FileIdentity> program = fileIdentity(onC(u"client\\QuillavonClient.exe"));
  ASSERT_TRUE(program);
  EXPECT_EQ(fileIdentity(onZ(u"client\\QuillavonClient.exe")), program);
  EXPECT_EQ(fileIdentity(onZ(u"CLIENT")), fileIdentity(onC(u"client")));
  EXPECT_NE(fileIdentity(onC(u"client2\\QuillavonClient.exe")), program);
  EXPECT_NE(fileIdentity(onC(u"client2")), fileIdentity(onC(u"client")));
  EXPECT_FALSE(fileIdentity(onC(u"missing")));
}

TEST_F(FileIdentityTest, APathLiesInsideAFolderByItsTextOrByTheFoldersIdentity) {
  // The folder "client2" begins with the text "client", so a bare prefix comparison would accept
  // the sibling row. In the "deeper" row only the client folder exists on disk, so the match has
  // to come from a folder further up the path.
  const struct {
    const char* name;
    FilePath path;
    FilePath folder;
    bool inside;
  } cases[] = {
      {"same spelling", onC(u"client\\QuillavonClient.exe"), onC(u"client"), true},
      {"other case", onC(u"CLIENT\\quillavonclient.exe"), onC(u"client"), true},
      {"program through Z:", onZ(u"client\\QuillavonClient.exe"), onC(u"client"), true},
      {"folder through Z:", onC(u"client\\QuillavonClient.exe"), onZ(u"client"), true},
      {"deeper, through Z:", onZ(u"client\\QUILPROGRAM-1\\x.exe"), onC(u"client"), true},
      {"a folder above, through Z:", onZ(u"client\\QuillavonClient.exe"), folder_.path(), true},
      {"sibling with the same start", onZ(u"client2\\QuillavonClient.exe"), onC(u"client"), false},
      {"the folder itself", onZ(u"client"), onC(u"client"), false},
      {"a missing folder", onZ(u"client\\QuillavonClient.exe"), onC(u"missing"), false},
      {"the folder inside the program's", onZ(u"QuillavonClient.exe"), onC(u"client"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(liesInside(c.path, c.folder), c.inside) << c.name;
  }
}

}  // namespace
}  // namespace quil::win
