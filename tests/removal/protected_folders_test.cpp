// The folders a removal never takes away, under any spelling, and which recorded folders count
// as an installation.
#include "removal/protected_folders.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include "removal/install_layout.h"
#include "support/text_codecs.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/wine.h"
#include "win/shell_folders.h"
#include "win/temp_files.h"
#include "win/wide_text.h"

namespace quil::removal {
namespace {

using win::FilePath;

TEST(ProtectedFoldersTest, RootsTheFoldersAndWhatHoldsThem) {
  ProtectedFolders folders({FilePath(u"C:\\Users\\me\\Documents"), FilePath(u"D:\\Data")});
  const std::pair<std::u16string_view, bool> cases[] = {
      {u"C:\\", true},
      {u"C:", true},
      {u"\\\\server\\share", true},
      {u"\\\\server", true},
      {u"C:\\Users\\me\\Documents", true},
      {u"c:\\users\\ME\\documents", true},
      {u"C:\\Users\\me", true},
      {u"C:\\Users", true},
      {u"D:\\Data", true},
      {u"C:\\x\\..\\..", true},
      {u"C:\\Users\\me\\Documents\\Quillavon", false},
      {u"C:\\Users\\me\\AppData", false},
      {u"\\\\server\\share\\Quillavon", false},
      {u"D:\\Database", false},
  };
  for (const auto& [text, covered] : cases) {
    EXPECT_EQ(folders.covers(FilePath(text)), covered) << encodeUtf8String(text);
  }
}

TEST(ProtectedFoldersTest, TheUsersFoldersAreAmongThem) {
  ProtectedFolders folders = ProtectedFolders::ofUser({});
  for (int id : {CSIDL_PROFILE, CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY, CSIDL_APPDATA,
                 CSIDL_LOCAL_APPDATA, CSIDL_PROGRAMS, CSIDL_WINDOWS}) {
    std::optional<std::u16string> path = win::shellFolderPath(id);
    ASSERT_TRUE(path) << id;
    EXPECT_TRUE(folders.covers(FilePath(*path))) << encodeUtf8String(*path);
  }
  EXPECT_TRUE(folders.covers(FilePath(win::tempDirectory())));
  std::optional<FilePath> low = protectedModeDirectory({});
  ASSERT_TRUE(low);
  EXPECT_TRUE(folders.covers(*low));
  std::u16string appData = *win::shellFolderPath(CSIDL_APPDATA);
  EXPECT_FALSE(
      folders.covers(FilePath(FilePath(appData), u"Quillavon\\Quillavon Streaming Services")));
}

// Every way of spelling a folder that Windows resolves to it, and a folder holding it.
std::vector<std::pair<std::string, FilePath>> spellingsOf(const std::u16string& folder) {
  std::vector<std::pair<std::string, FilePath>> spellings{
      {"as Windows names it", FilePath(folder)},
      {"with a trailing dot", FilePath(folder + u".")},
      {"with trailing dots and spaces", FilePath(folder + u". .  ")},
      {"through \\?\\", FilePath(u"\\\\?\\" + folder)},
      {"through ..", FilePath(FilePath(folder), u"x\\..")},
      {"in other case", FilePath(win::lowerCase(folder))},
  };
  std::wstring wideFolder(win::wide(folder));
  wchar_t shortName[MAX_PATH];
  DWORD length = ::GetShortPathNameW(wideFolder.c_str(), shortName, MAX_PATH);
  if (length > 0 && length < MAX_PATH && std::wstring(shortName) != wideFolder)
    spellings.emplace_back("by its short name", FilePath(win::fromWide(shortName)));
  if (std::optional<std::wstring> alias = test::throughRootDrive(wideFolder))
    spellings.emplace_back("through another drive", FilePath(win::fromWide(alias->c_str())));
  return spellings;
}

// A folder of the user's is covered however its path is spelt; a folder of the installation
// beside it is not, however it is spelt.
TEST(ProtectedFoldersTest, EverySpellingOfAFolderIsTheFolder) {
  ProtectedFolders folders = ProtectedFolders::ofUser({});
  for (int id : {CSIDL_PERSONAL, CSIDL_DESKTOPDIRECTORY, CSIDL_PROFILE, CSIDL_APPDATA}) {
    std::optional<std::u16string> path = win::shellFolderPath(id);
    ASSERT_TRUE(path) << id;
    for (const auto& [how, spelt] : spellingsOf(*path)) {
      EXPECT_TRUE(folders.covers(spelt)) << how << ": " << encodeUtf8String(spelt.toString());
      // The folder that holds it, spelt the same way.
      if (std::optional<FilePath> above = spelt.parent(); above && how != "through ..") {
        EXPECT_TRUE(folders.covers(*above)) << how << ": " << encodeUtf8String(above->toString());
      }
    }
  }
  FilePath own(FilePath(*win::shellFolderPath(CSIDL_APPDATA)), u"Quillavon\\quiltest-own-folder");
  ASSERT_TRUE(own.makeDirectories());
  for (const auto& [how, spelt] : spellingsOf(own.toString()))
    EXPECT_FALSE(folders.covers(spelt)) << how << ": " << encodeUtf8String(spelt.toString());
  EXPECT_TRUE(own.remove());
  // The roots of the drives, the one of the prefix's Linux root too.
  for (std::u16string_view root : {u"C:\\", u"C:\\.", u"\\\\?\\C:\\", u"Z:\\"})
    EXPECT_TRUE(folders.covers(FilePath(root))) << encodeUtf8String(root);
  if (std::optional<std::wstring> systemDrive = test::throughRootDrive(L"C:\\")) {
    EXPECT_TRUE(folders.covers(FilePath(win::fromWide(systemDrive->c_str()))));
  }
}

// A recorded folder is an installation of this product only when it holds a description of one
// of the payload's modules that parses as one; is given in full; is a real folder and no folder
// of the user's (the protected-mode folder is one by identity only).
TEST(ProtectedFoldersTest, WhatCountsAsARecordedInstallation) {
  test::TempFolder scratch;
  FilePath base(win::fromWide(scratch.path().c_str()));
  auto folderWith = [&](std::u16string_view name, std::u16string_view file,
                        const std::string& contents =
                            "<module name='kvt'><file name='a'/></module>") {
    FilePath folder(base, name);
    EXPECT_TRUE(folder.makeDirectory());
    if (!file.empty()) {
      test::writeWholeFile(std::wstring(win::wide(FilePath(folder, file).toString())), contents);
    }
    return folder;
  };
  const std::vector<std::u16string> modules =
      payloadModuleNames({u"QuillavonClient.exe", u"kvt-1401100-0-module.xml",
                          u"kvt-1401100-0-lib.dll", u"KVT-1401100-1-module.xml", u"eula.rtf"});
  ASSERT_EQ(modules, std::vector<std::u16string>{u"kvt"});
  // A folder of the user's, holding a description of ours.
  FilePath documents = folderWith(u"Documents", u"kvt-1401100-0-module.xml");
  ProtectedFolders protectedFolders({documents});
  FilePath installation = folderWith(u"installation", u"kvt-1401100-0-module.xml");
  FilePath descriptionAsFolder = folderWith(u"description-as-folder", u"");
  ASSERT_TRUE(FilePath(descriptionAsFolder, u"kvt-1401100-0-module.xml").makeDirectory());
  std::u16string longForm = u"\\\\?\\" + installation.toString();
  struct Case {
    const char* what;
    FilePath folder;
    bool installation;
    std::optional<FilePath> protectedMode;
  };
  const Case cases[] = {
      {"our module's description", installation, true, std::nullopt},
      {"an older version's", folderWith(u"older", u"KVT-1400900-3-Module.xml"), true, std::nullopt},
      {"through \\?\\", FilePath(longForm), true, std::nullopt},
      {"the launcher only", folderWith(u"launcher", u"QuillavonClient.exe"), false, std::nullopt},
      {"another module's description", folderWith(u"other", u"abc-1-0-module.xml"), false,
       std::nullopt},
      {"a description that is no module", folderWith(u"nomodule", u"kvt-1-0-module.xml", "<x/>"),
       false, std::nullopt},
      {"a description that does not parse", folderWith(u"broken", u"kvt-1-0-module.xml", "<module"),
       false, std::nullopt},
      {"a folder named like the description", descriptionAsFolder, false, std::nullopt},
      {"neither", folderWith(u"neither", u"setup.xml"), false, std::nullopt},
      {"a file", FilePath(installation, u"kvt-1401100-0-module.xml"), false, std::nullopt},
      {"missing", FilePath(base, u"missing"), false, std::nullopt},
      {"relative", FilePath(u"installation"), false, std::nullopt},
      {"the user's Documents", documents, false, std::nullopt},
      {"the protected-mode folder", documents, true, documents},
      {"the protected-mode folder spelt another way", documents, true,
       FilePath(documents.toString() + u".")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isInstallationFolder(c.folder, modules, protectedFolders, c.protectedMode),
              c.installation);
  }
  // Without a module in the payload, no folder is one.
  EXPECT_FALSE(isInstallationFolder(installation, {}, protectedFolders, std::nullopt));
}

// Links prove nothing: a link to a folder with our description, and a description that is a link
// to ours, are not an installation. (Under Wine the links are Unix symbolic links.)
TEST(ProtectedFoldersTest, LinksAreNoInstallation) {
  test::TempFolder scratch;
  FilePath base(win::fromWide(scratch.path().c_str()));
  FilePath real(base, u"real");
  ASSERT_TRUE(real.makeDirectory());
  std::wstring description =
      std::wstring(win::wide(FilePath(real, u"kvt-1-0-module.xml").toString()));
  ASSERT_TRUE(test::writeWholeFile(description, "<module/>"));
  FilePath linkedFolder(base, u"linked"), other(base, u"other");
  ASSERT_TRUE(other.makeDirectory());
  std::wstring linkedDescription(win::wide(FilePath(other, u"kvt-1-0-module.xml").toString()));
  if (!test::makeUnixLink(std::wstring(win::wide(linkedFolder.toString())),
                          std::wstring(win::wide(real.toString()))) ||
      !test::makeUnixLink(linkedDescription, description)) {
    GTEST_SKIP() << "no links can be made here";
  }
  ProtectedFolders none(std::vector<FilePath>{});
  EXPECT_TRUE(isInstallationFolder(real, {u"kvt"}, none, std::nullopt));
  EXPECT_FALSE(isInstallationFolder(linkedFolder, {u"kvt"}, none, std::nullopt));
  EXPECT_FALSE(isInstallationFolder(other, {u"kvt"}, none, std::nullopt));
  EXPECT_TRUE(test::removeUnixLink(std::wstring(win::wide(linkedFolder.toString()))));
  EXPECT_TRUE(test::removeUnixLink(linkedDescription));
}

}  // namespace
}  // namespace quil::removal
