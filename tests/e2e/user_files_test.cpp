// A removal destroys nothing that is not the installation's: a product record that names a
// user's folder (Documents, the profile, a root, the folder the installer was started from, a
// file) empties nothing there and the real installation is removed instead; the protected-mode
// folder, which other programs share, loses only this product's files; folders bearing the
// names of the files a removal deletes stay where they are. Every user file survives byte for
// byte, and nothing of it is left for deletion at the next restart.
#include "common/user_files.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/installation.h"
#include "common/scratch_folder.h"
#include "common/test_system.h"
#include "footprint/product_record.h"
#include "support/text_codecs.h"
#include "support/xml_element.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

// Names a removal knows: its patterns, its fixed names, the extra file, a module-like name, the
// launcher, and a folder with a content list like a program folder's.
const std::vector<std::wstring> kUserFileNames = {
    L"tmp-draft.txt",
    L"EULA.RTF",
    L"eula-scan.rtf",
    L"setup.cfg",
    L"cache.xml",
    L"install.xml",
    L"clientinfo.dat",
    L"gc.log",
    L"uninst.exe",
    L"custom.ico",
    L"custom-error.ico",
    L"quillauncher-local.txt",
    L"hs_err_pid42.log",
    L"quiz.tmp",
    L"KZRstreaming.exe",
    L"notes-2014-0-draft.txt",
    L"QuillavonClient.exe",
    L"letter.doc",
    L"QUILPROGRAM-photos\\content.txt",
    L"QUILPROGRAM-photos\\holiday.jpg",
};

void recordInstallDir(const std::wstring& folder) {
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  record->setAttribute(u"InstallDir", win::fromWide(folder.c_str()));
  payload::InstallJournal journal;
  footprint::writeProductRecord(u"", HKEY_CURRENT_USER, *record, journal);
  journal.commit();
}

void expectNothingPendingAt(const std::wstring& folder) {
  for (const std::wstring& path : pendingRestartPaths()) {
    EXPECT_FALSE(isAtOrBelow(path, folder)) << encodeUtf8String(win::fromWide(path.c_str()));
  }
}

std::string narrow(const std::wstring& text) {
  return encodeUtf8String(win::fromWide(text.c_str()));
}

class UserFilesTest : public ReleaseEnvironmentTest {};

// Pointed at Documents, neither a reinstallation nor an uninstallation empties it; both remove
// the real installation instead. (The user's copy of the launcher there changes nothing.)
TEST_F(UserFilesTest, ARecordNamingDocumentsEmptiesNothingThere) {
  std::wstring documents = shellFolder(CSIDL_PERSONAL);
  ASSERT_FALSE(::GetFileAttributesW(documents.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
      << "Documents links to the Linux home folder; ./quil test makes it a real folder";
  UserFiles user(documents + L"\\quiltest-documents");
  UserFiles top(documents);
  for (const std::wstring& name : kUserFileNames) ASSERT_TRUE(user.plant(name));
  ASSERT_TRUE(top.plant({L"tmp-top.txt", L"eula.rtf", L"setup.cfg", L"QuillavonClient.exe"}));

  for (const wchar_t* run :
       {L"-silent -accepteulaalways -installonly", L"-uninstall -silent -accepteulaalways"}) {
    SCOPED_TRACE(narrow(run));
    ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
    recordInstallDir(documents);
    ASSERT_TRUE(writeWholeFile(installed(L"cache.xml"), "the installation's"));
    EXPECT_EQ(runInstaller(run), 3010u);
    EXPECT_EQ(user.damaged(), std::vector<std::wstring>{});
    EXPECT_EQ(top.damaged(), std::vector<std::wstring>{});
    EXPECT_FALSE(exists(installed(L"cache.xml"))) << "the real installation was not removed";
    expectNothingPendingAt(documents);
  }
  EXPECT_FALSE(exists(launcher()));
  EXPECT_TRUE(isFolder(documents));
  top.remove();
  user.remove();
}

// Values that name no installation of this product: each is ignored, the real installation is
// removed, and what lies at the named place stays.
TEST_F(UserFilesTest, ARecordNamingNoInstallationIsIgnored) {
  TempFolder started;  // where the installer is started from, as Downloads usually is
  UserFiles here(started.path());
  ASSERT_TRUE(here.plant({L"tmp-download.zip", L"eula.rtf", L"setup.cfg", L"sub\\tmp-x.txt",
                          L"sub\\QuillavonClient.exe", L"a-file.txt"}));
  std::wstring profile = shellFolder(CSIDL_PROFILE);
  UserFiles inProfile(profile);
  ASSERT_TRUE(inProfile.plant({L"tmp-profile.txt", L"cache.xml"}));
  UserFiles atRoot(L"C:");
  ASSERT_TRUE(atRoot.plant({L"tmp-quiltest-root.txt", L"gc.log"}));
  std::wstring appData = shellFolder(CSIDL_APPDATA);
  const std::wstring values[] = {
      L".",
      L"sub",
      started.file(L"a-file.txt"),
      L"C:\\",
      profile,
      appData,
      L"\\\\server\\share\\Quillavon",
      started.file(L"missing"),
      started.path() + L"\\sub\\..\\..",
  };
  for (const std::wstring& value : values) {
    SCOPED_TRACE(narrow(value));
    ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
    recordInstallDir(value);
    EXPECT_EQ(runProcess(L"\"" + installer() + L"\" -uninstall -silent -accepteulaalways", 120000,
                         started.path().c_str()),
              3010u);
    EXPECT_FALSE(exists(launcher())) << "the real installation was not removed";
    EXPECT_EQ(here.damaged(), std::vector<std::wstring>{});
    EXPECT_EQ(inProfile.damaged(), std::vector<std::wstring>{});
    EXPECT_EQ(atRoot.damaged(), std::vector<std::wstring>{});
    EXPECT_TRUE(isFolder(appData + L"\\Quillavon"));
    expectNothingPendingAt(started.path());
    for (const std::wstring& path : pendingRestartPaths()) {
      EXPECT_FALSE(isAtOrBelow(profile, path)) << narrow(path);  // the profile or a folder above
    }
  }
  inProfile.remove();
  atRoot.remove();
}

// An installation of this product elsewhere is still found by its record and removed. A folder
// elsewhere may be shared with other programs: only this product's files go from it, no name
// pattern applies there.
TEST_F(UserFilesTest, ARecordedInstallationElsewhereIsRemoved) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  TempFolder elsewhere;
  UserFiles user(elsewhere.path());
  ASSERT_TRUE(user.plant({L"notes.doc"}));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"kvt-1401100-0-module.xml"),
                             "<module><file name='lib.dll'/></module>"));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"kvt-1401100-0-lib.dll"), "MZ"));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"tmp-cache"), "x"));
  recordInstallDir(elsewhere.path());
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_FALSE(exists(elsewhere.file(L"kvt-1401100-0-lib.dll")));
  EXPECT_FALSE(exists(elsewhere.file(L"kvt-1401100-0-module.xml")));
  EXPECT_TRUE(exists(elsewhere.file(L"tmp-cache")));
  EXPECT_EQ(user.damaged(), std::vector<std::wstring>{});
  EXPECT_TRUE(exists(launcher())) << "the default directory was emptied";
}

// The protected-mode installation lives in the user's LocalLow folder itself, among other
// programs' files: a removal there deletes only this product's names, by no pattern, and
// leaves the folder.
TEST_F(UserFilesTest, TheSharedProtectedModeFolderLosesOnlyThisProductsFiles) {
  if (!lowIntegrityFolder()) GTEST_SKIP() << "this Windows has no low-integrity folder";
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly -pminstall"), 3010u);
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  std::wstring low = win::wide(record->getAttribute(u"InstallDir", u""));
  ASSERT_TRUE(exists(low + L"\\QuillavonClient.exe"));
  UserFiles others(low);
  ASSERT_TRUE(others.plant({L"tmp-other.dat", L"EULA-other.RTF", L"hs_err_pid7.log", L"quick.tmp",
                            L"QUILPROGRAM-other\\content.txt", L"QUILPROGRAM-other\\a.dat",
                            L"Vendor\\settings.ini", L"other-1-0-x.dll"}));

  // A reinstallation in protected mode and an uninstallation.
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly -pminstall"), 3010u);
  EXPECT_EQ(others.damaged(), std::vector<std::wstring>{});
  EXPECT_TRUE(exists(low + L"\\kvt-1401100-0-libQuillavonClient.dll"));
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_EQ(others.damaged(), std::vector<std::wstring>{});
  for (const wchar_t* name :
       {L"QuillavonClient.exe", L"eula.rtf", L"kvt-1401100-0-module.xml",
        L"kvt-1401100-0-libQuillavonClient.dll", L"kvt-1401100-0-marker.txt"}) {
    EXPECT_FALSE(exists(low + L"\\" + name)) << narrow(name);
  }
  EXPECT_TRUE(isFolder(low));
  expectNothingPendingAt(low);
  for (const std::wstring& path : pendingRestartPaths())
    EXPECT_FALSE(isAtOrBelow(low, path)) << narrow(path);
  others.remove();
}

// Folders named like the files a removal deletes (by pattern, fixed name, module description or
// extra file) stay where they are with their files; none is moved into the temporary folder.
TEST_F(UserFilesTest, FoldersBearingTheNamesOfFilesToRemoveStay) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  UserFiles user(installDir());
  const wchar_t* folders[] = {
      L"tmp-userfolder", L"EULA-old.rtf", L"hs_err_photos.log", L"quiet.tmp",
      L"setup.cfg",      L"cache.xml",    L"KZRstreaming.exe",  L"kvt-1401100-0-crashreport.exe"};
  for (const wchar_t* folder : folders) {
    ASSERT_TRUE(
        user.plant({std::wstring(folder) + L"\\photo.jpg", std::wstring(folder) + L"\\notes.txt"}));
  }
  wchar_t tempText[MAX_PATH] = {};
  std::wstring temp(tempText, ::GetTempPathW(MAX_PATH, tempText));
  if (!temp.empty() && temp.back() == L'\\') temp.pop_back();
  const std::wstring inTemp = temp + L"\\";
  auto movedFolders = [&] {
    std::vector<std::wstring> found;
    for (const std::wstring& name : namesIn(temp)) {
      std::wstring lower = name;
      for (wchar_t& c : lower) c = static_cast<wchar_t>(::towlower(c));
      if (lower.rfind(L"qui", 0) == 0 && lower.size() > 4 &&
          lower.substr(lower.size() - 4) == L".tmp" && isFolder(inTemp + name))
        found.push_back(name);
    }
    return found;
  };
  std::vector<std::wstring> before = movedFolders();

  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_EQ(user.damaged(), std::vector<std::wstring>{});
  EXPECT_EQ(movedFolders(), before);
  EXPECT_FALSE(exists(launcher()));
  for (const wchar_t* folder : folders) {
    for (const std::wstring& path : pendingRestartPaths())
      EXPECT_FALSE(isAtOrBelow(path, installed(folder))) << narrow(path);
  }
  forgetPendingRestartPaths(installDir());
  user.remove();
}

// A folder where a payload file must go (here one that the module description lists) fails that
// write: silently the installation is undone (3030); asked, Ignore goes on without that file.
// The folder and its files stay either way.
TEST_F(UserFilesTest, AFolderWhereAPayloadFileGoesFailsThatWrite) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  ASSERT_TRUE(::DeleteFileW(installed(L"kvt-1401100-0-npquillavon.dll").c_str()));
  UserFiles user(installDir());
  ASSERT_TRUE(user.plant({L"kvt-1401100-0-npquillavon.dll\\mine.txt"}));
  EXPECT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3030u);
  EXPECT_EQ(user.damaged(), std::vector<std::wstring>{});
  EXPECT_FALSE(exists(launcher())) << "the installation was not undone";
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));

  StartedInstaller run(L"-accepteulaalways -installonly");
  ASSERT_TRUE(run.started());
  HWND box = run.waitForBox(60000);
  ASSERT_NE(box, nullptr) << "no write-error question";
  std::wstring expected =
      L"Could not write file " + installed(L"kvt-1401100-0-npquillavon.dll") + L": ";
  EXPECT_EQ(messageText(box).substr(0, expected.size()), expected);
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDIGNORE, BN_CLICKED), 0);
  EXPECT_EQ(run.exitCode(60000), 3010u);
  EXPECT_EQ(user.damaged(), std::vector<std::wstring>{});
  EXPECT_TRUE(exists(launcher()));
  user.remove();
}

}  // namespace
}  // namespace quil::test
