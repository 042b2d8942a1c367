// The folders a removal never takes away, and which recorded folders count as an installation.
#include "resources/protected_folders.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include "common/scratch_folder.h"
#include "resources/install_layout.h"
#include "support/text_codecs.h"
#include "win/shell_folders.h"
#include "win/temp_files.h"
#include "win/wide_text.h"

namespace quil::resources {
namespace {

using win::FilePath;

// A path is covered when it is one of the given folders, a folder above one of them, or a root;
// upper and lower case make no difference. A folder below a given one is not covered, so a product
// folder inside Documents does not count as Documents itself.
TEST(ProtectedFoldersTest, RootsTheFoldersAndWhatHoldsThem) {
  ProtectedFolders folders({FilePath(u"C:\\Users\\me\\Documents"), FilePath(u"D:\\Data")});
  // C:\x\..\.. climbs back to the drive root, so dots have to be resolved before paths are
  // compared. D:\Database begins with the text of D:\Data but is a separate folder. A share counts
  // as a root, the folder below it does not.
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
    // The result is optional and is dereferenced below, so a folder the system does not know has
    // to end the test first.
    std::optional<std::u16string> path = win::shellFolderPath(id);
    ASSERT_TRUE(path) << id;
    EXPECT_TRUE(folders.covers(FilePath(*path))) << encodeUtf8String(*path);
  }
  EXPECT_TRUE(folders.covers(FilePath(win::tempDirectory())));
  std::optional<FilePath> low = protectedModeDirectory({});
  ASSERT_TRUE(low);
  EXPECT_TRUE(folders.covers(*low));
  // The application data folder itself is covered, as the loop has shown; the product's folder two
  // levels below it must not be, or an installation there could not be told from the user's own
  // folders.
  std::u16string appData = *win::shellFolderPath(CSIDL_APPDATA);
  EXPECT_FALSE(
      folders.covers(FilePath(FilePath(appData), u"Quillavon\\Quillavon Streaming Services")));
}

// A recorded folder is an installation of this product when it holds a launcher or a module
// description, is given in full and is no folder of the user's (the protected-mode folder is one
// by name only).
TEST(ProtectedFoldersTest, WhatCountsAsARecordedInstallation) {
  test::TempFolder scratch;
  FilePath base(win::fromWide(scratch.path().c_str()));
  // The check looks at what is on disk, so the cases need real folders. An empty file name leaves
  // the folder empty. The lambda returns a value, which rules out ASSERT_TRUE here: that macro
  // returns without one.
  auto folderWith = [&](std::u16string_view name, std::u16string_view file) {
    FilePath folder(base, name);
    EXPECT_TRUE(folder.makeDirectory());
    if (!file.empty()) {
      test::writeWholeFile(std::wstring(win::wide(FilePath(folder, file).toString())), "x");
    }
    return folder;
  };
  const std::vector<std::u16string> launchers{u"QuillavonClient.exe", u"Other.exe"};
  // A folder of the user's, holding a copy of the launcher.
  FilePath documents = folderWith(u"Documents", u"QuillavonClient.exe");
  ProtectedFolders protectedFolders({documents});
  struct Case {
    const char* what;
    FilePath folder;
    bool installation;
    std::optional<FilePath> protectedMode;
  };
  FilePath launcherFolder = folderWith(u"launcher", u"QuillavonClient.exe");
  // Here the launcher's name belongs to a folder. Finding the name is not enough to make an
  // installation; it has to be a file.
  FilePath launcherAsFolder = folderWith(u"launcher-as-folder", u"");
  ASSERT_TRUE(FilePath(launcherAsFolder, u"QuillavonClient.exe").makeDirectory());
  // The last two cases use the same folder, which is protected and holds a launcher. Only the
  // protected-mode argument differs: without it the folder is refused, and when it names the
  // folder itself the protection no longer counts against it.
  const Case cases[] = {
      {"the launcher", launcherFolder, true, std::nullopt},
      {"the recorded launcher", folderWith(u"other", u"Other.exe"), true, std::nullopt},
      {"a module description", folderWith(u"module", u"KVT-1-0-Module.xml"), true, std::nullopt},
      {"neither", folderWith(u"neither", u"setup.xml"), false, std::nullopt},
      {"a folder named like the launcher", launcherAsFolder, false, std::nullopt},
      {"a file", FilePath(launcherFolder, u"QuillavonClient.exe"), false, std::nullopt},
      {"missing", FilePath(base, u"missing"), false, std::nullopt},
      {"relative", FilePath(u"launcher"), false, std::nullopt},
      {"the user's Documents", documents, false, std::nullopt},
      {"the protected-mode folder", documents, true, documents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isInstallationFolder(c.folder, launchers, protectedFolders, c.protectedMode),
              c.installation);
  }
}

}  // namespace
}  // namespace quil::resources
