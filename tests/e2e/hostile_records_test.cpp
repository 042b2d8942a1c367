// A removal acts on what a folder is, never on how a product record spells it: a record that
// names the user's Documents, Desktop or profile in any spelling Windows resolves to them, a
// user's folder with a user's file as the launcher, another program's folder, a shared folder,
// or the real installation in another spelling, and links inside the installation: every user
// file survives byte for byte, nothing of it is left for the next restart (under any spelling),
// and the real installation goes. Names of the payload that Windows takes for one file, or that
// are no UTF-8, stop an installation before anything changes; an earlier version's shortcuts go
// only when they lead to this installation.
#include <windows.h>
// The shell's folder ids, after windows.h.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/held_file.h"
#include "common/installation.h"
#include "common/scratch_folder.h"
#include "common/test_system.h"
#include "common/user_files.h"
#include "common/wine.h"
#include "footprint/product_record.h"
#include "payload/install_journal.h"
#include "support/text_codecs.h"
#include "support/xml_element.h"
#include "win/file_identity.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

std::string narrow(const std::wstring& text) {
  return encodeUtf8String(win::fromWide(text.c_str()));
}

win::FilePath pathOf(const std::wstring& text) {
  return win::FilePath(win::fromWide(text.c_str()));
}

// Names a removal knows (its patterns, fixed names, the extra file, a module description of the
// payload's module and a file it lists, the launcher, a content folder) and names it does not.
const std::vector<std::wstring> kUserFileNames = {
    L"thesis.docx",
    L"tmp-draft.txt",
    L"EULA-scan.RTF",
    L"eula.rtf",
    L"setup.cfg",
    L"install.xml",
    L"cache.xml",
    L"clientinfo.dat",
    L"gc.log",
    L"uninst.exe",
    L"custom.ico",
    L"quillauncher-local.txt",
    L"hs_err_pid42.log",
    L"quiz.tmp",
    L"KZRstreaming.exe",
    L"QuillavonClient.exe",
    L"kvt-1401100-0-npquillavon.dll",
    L"QUILPROGRAM-photos\\content.txt",
    L"QUILPROGRAM-photos\\holiday.jpg",
};

// A module description of the payload's module, as a copied installation would hold it.
const char kDescription[] = "<module name='kvt'><file name='npquillavon.dll'/></module>";

void setRecord(const std::wstring& installDir,
               const std::vector<std::pair<std::u16string, std::wstring>>& more = {}) {
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  record->setAttribute(u"InstallDir", win::fromWide(installDir.c_str()));
  for (const auto& [name, value] : more) record->setAttribute(name, win::fromWide(value.c_str()));
  payload::InstallJournal journal;
  footprint::writeProductRecord(u"", HKEY_CURRENT_USER, *record, journal);
  journal.commit();
}

// The spellings of a folder that Windows resolves to it.
std::vector<std::pair<std::string, std::wstring>> spellingsOf(const std::wstring& folder,
                                                              bool all) {
  std::vector<std::pair<std::string, std::wstring>> spellings{
      {"a trailing dot", folder + L"."},
  };
  if (std::optional<std::wstring> alias = throughRootDrive(folder))
    spellings.emplace_back("the other drive letter", *alias);
  wchar_t shortName[MAX_PATH];
  DWORD length = ::GetShortPathNameW(folder.c_str(), shortName, MAX_PATH);
  if (length > 0 && length < MAX_PATH && std::wstring(shortName) != folder)
    spellings.emplace_back("its short name", shortName);
  if (!all) return spellings;
  std::wstring slashes = folder;
  std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
  std::wstring lower = folder;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(::towlower(c));
  std::size_t last = folder.find_last_of(L'\\');
  spellings.insert(spellings.end(),
                   {{"trailing dots and spaces", folder + L" . "},
                    {"the long-path prefix", L"\\\\?\\" + folder},
                    {"a way through ..", folder.substr(0, last) + L"\\x\\.." + folder.substr(last)},
                    {"forward slashes", slashes},
                    {"lower case", lower}});
  return spellings;
}

// Whether a path lies at or below the folder, under any spelling: by text, else by the identity
// of the path and each folder above it.
bool atOrBelowByIdentity(const std::wstring& path, const std::wstring& folder) {
  if (isAtOrBelow(path, folder)) return true;
  std::optional<win::FileIdentity> target = win::fileIdentity(pathOf(folder));
  if (!target) return false;
  for (std::optional<win::FilePath> at = pathOf(path); at; at = at->parent()) {
    if (win::fileIdentity(*at) == target) return true;
  }
  return false;
}

void expectNothingPendingAtOrBelow(const std::wstring& folder) {
  for (const std::wstring& path : pendingRestartPaths())
    EXPECT_FALSE(atOrBelowByIdentity(path, folder)) << narrow(path);
}

// Nothing pending is the folder or one that holds it.
void expectNothingPendingAbove(const std::wstring& folder) {
  for (const std::wstring& path : pendingRestartPaths())
    EXPECT_FALSE(atOrBelowByIdentity(folder, path)) << narrow(path);
}

void expectRealInstallationRemoved() {
  for (const wchar_t* name : {L"QuillavonClient.exe", L"eula.rtf", L"kvt-1401100-0-module.xml",
                              L"kvt-1401100-0-libQuillavonClient.dll"}) {
    EXPECT_FALSE(exists(installed(name)))
        << "the real installation was not removed: " << narrow(name);
  }
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey));
}

// Whether the log holds a record of the code at WARNING (a record's level stands in its first
// line, its message on the next).
bool warned(const std::string& log, const std::string& code) {
  constexpr std::string_view kLevel = "| Level: ";
  for (std::size_t at = log.find(code); at != std::string::npos; at = log.find(code, at + 1)) {
    std::size_t level = log.rfind(kLevel, at);
    if (level != std::string::npos && log.compare(level + kLevel.size(), 7, "WARNING") == 0)
      return true;
  }
  return false;
}

class HostileRecordsTest : public ReleaseEnvironmentTest {};

// A record that names Documents, the Desktop or the profile, spelt in any way that Windows
// resolves to it, empties nothing there, not even when the folder holds a description of the
// payload's module: a reinstallation and an uninstallation remove the real installation instead.
TEST_F(HostileRecordsTest, EverySpellingOfAUserFolderLosesNothing) {
  struct Folder {
    const char* name;
    std::wstring path;
    bool allSpellings;
  };
  const Folder folders[] = {
      {"Documents", shellFolder(CSIDL_PERSONAL), true},
      {"the Desktop", shellFolder(CSIDL_DESKTOPDIRECTORY), false},
      {"the profile", shellFolder(CSIDL_PROFILE), false},
  };
  int run = 0;
  for (const Folder& folder : folders) {
    SCOPED_TRACE(folder.name);
    ASSERT_FALSE(::GetFileAttributesW(folder.path.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT)
        << "the folder links to the Linux home folder; ./quil test makes it a real folder";
    UserFiles inside(folder.path + L"\\quiltest-hostile");
    UserFiles top(folder.path);
    for (const std::wstring& name : kUserFileNames) ASSERT_TRUE(inside.plant(name));
    ASSERT_TRUE(top.plant({L"tmp-top.txt", L"setup.cfg", L"QuillavonClient.exe"}));
    const std::wstring description = folder.path + L"\\kvt-1401100-0-module.xml";
    ASSERT_TRUE(writeWholeFile(description, kDescription));
    for (const auto& [how, spelt] : spellingsOf(folder.path, folder.allSpellings)) {
      SCOPED_TRACE(how);
      ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
      setRecord(spelt);
      const wchar_t* next = run++ % 2 ? L"-silent -accepteulaalways -installonly"
                                      : L"-uninstall -silent -accepteulaalways";
      EXPECT_EQ(runInstaller(next), 3010u);
      EXPECT_EQ(inside.damaged(), std::vector<std::wstring>{});
      EXPECT_EQ(top.damaged(), std::vector<std::wstring>{});
      EXPECT_EQ(readWholeFile(description), kDescription);
      EXPECT_TRUE(isFolder(folder.path));
      // (The real installation lies below the profile, and may be left for the restart.)
      expectNothingPendingAtOrBelow(inside.folder());
      expectNothingPendingAtOrBelow(description);
      for (const wchar_t* name : {L"tmp-top.txt", L"setup.cfg", L"QuillavonClient.exe"})
        expectNothingPendingAtOrBelow(folder.path + L"\\" + name);
      expectNothingPendingAbove(folder.path);
      if (std::wstring(next).find(L"-uninstall") != std::wstring::npos) {
        expectRealInstallationRemoved();
      } else {
        // The reinstallation removed the real installation and wrote a new one in its place.
        EXPECT_TRUE(exists(launcher()));
        XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->getAttribute(u"InstallDir", u""), win::fromWide(installDir().c_str()));
      }
    }
    ::DeleteFileW(description.c_str());
    top.remove();
    inside.remove();
  }
}

// The record supplies no proof of its own: a user's folder whose "launcher" is the user's thesis
// is no installation, and another program's folder with a program named like the launcher is
// none either. Both are left alone with a WARNING; the real installation is removed, not left
// behind orphaned.
TEST_F(HostileRecordsTest, NothingTheRecordSaysProvesAnInstallation) {
  TempFolder project, vendor, logs;
  UserFiles user(project.path());
  for (const std::wstring& name : kUserFileNames) ASSERT_TRUE(user.plant(name));
  UserFiles program(vendor.path());
  ASSERT_TRUE(program.plant({L"QuillavonClient.exe", L"setup.cfg", L"install.xml", L"uninst.exe",
                             L"cache.xml", L"gc.log", L"custom.ico", L"clientinfo.dat",
                             L"quillauncher-global.txt", L"eula.rtf", L"tmp-1.dat",
                             L"kvt-1401100-0-npquillavon.dll"}));
  const struct {
    const char* what;
    std::wstring folder;
    std::vector<std::pair<std::u16string, std::wstring>> more;
  } records[] = {
      {"a user's folder and file",
       project.path(),
       {{u"LauncherExe", L"thesis.docx"}, {u"Language", L"thesis"}}},
      {"another program's folder", vendor.path(), {}},
  };
  for (const auto& record : records) {
    SCOPED_TRACE(record.what);
    ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
    setRecord(record.folder, record.more);
    EXPECT_EQ(runProcess(L"\"" + installer() + L"\" -uninstall -silent -accepteulaalways -logfile",
                         120000, logs.path()),
              3010u);
    EXPECT_TRUE(warned(takeLog(logs), "{%]f8A")) << "no WARNING that the folder was left alone";
    EXPECT_EQ(user.damaged(), std::vector<std::wstring>{});
    EXPECT_EQ(program.damaged(), std::vector<std::wstring>{});
    expectRealInstallationRemoved();
    expectNothingPendingAtOrBelow(record.folder);
  }
  user.remove();
  program.remove();
}

// A record that spells the real installation folder another way removes all of it, the folder
// too, as the default spelling does.
TEST_F(HostileRecordsTest, TheRealFolderInAnotherSpellingIsRemovedWhole) {
  for (const auto& [how, spelt] : spellingsOf(installDir(), true)) {
    SCOPED_TRACE(how);
    ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
    stopClients();
    ::DeleteFileW(installed(L"quillauncher-calls.txt").c_str());
    ASSERT_TRUE(writeWholeFile(installed(L"tmp-cache.dat"), "the installation's"));
    ASSERT_TRUE(writeWholeFile(installed(L"setup.cfg"), "the installation's"));
    setRecord(spelt);
    EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
    EXPECT_FALSE(exists(installDir())) << narrow(spelt);
    expectNothingPendingAtOrBelow(installDir());
  }
}

// The installation in a folder that other programs share: in the protected-mode folder, and in
// a folder a record names that holds an installation of this product. Only this product's names
// go; the other programs' files by the removal's generic names stay.
TEST_F(HostileRecordsTest, ASharedFolderKeepsWhatIsNotOurs) {
  const std::vector<std::wstring> others = {L"setup.cfg",
                                            L"install.xml",
                                            L"cache.xml",
                                            L"gc.log",
                                            L"uninst.exe",
                                            L"custom.ico",
                                            L"clientinfo.dat",
                                            L"quillauncher-local.txt",
                                            L"KZRstreaming.exe",
                                            L"tmp-other.dat",
                                            L"EULA-other.RTF",
                                            L"other-1-0-module.xml",
                                            L"QUILPROGRAM-other\\content.txt",
                                            L"QUILPROGRAM-other\\a.dat"};
  // Elsewhere: a folder holding a copy of an installation among another program's files.
  TempFolder elsewhere;
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  stopClients();
  for (const std::wstring& name : namesIn(installDir())) {
    if (name != L"quillauncher-calls.txt") {
      ASSERT_TRUE(::CopyFileW(installed(name).c_str(), elsewhere.file(name).c_str(), FALSE));
    }
  }
  UserFiles there(elsewhere.path());
  for (const std::wstring& name : others) ASSERT_TRUE(there.plant(name));
  setRecord(elsewhere.path());
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_EQ(there.damaged(), std::vector<std::wstring>{});
  for (const wchar_t* name : {L"QuillavonClient.exe", L"eula.rtf", L"kvt-1401100-0-module.xml",
                              L"kvt-1401100-0-libQuillavonClient.dll"}) {
    EXPECT_FALSE(exists(elsewhere.file(name))) << narrow(name);
  }
  EXPECT_TRUE(isFolder(elsewhere.path()));
  expectNothingPendingAtOrBelow(elsewhere.path());
  there.remove();

  if (!lowIntegrityFolder()) return;  // this Windows has no protected mode
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly -pminstall"), 3010u);
  const std::wstring low = *lowIntegrityFolder();
  UserFiles shared(low);
  for (const std::wstring& name : others) ASSERT_TRUE(shared.plant(name));
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly -pminstall"), 3010u);
  EXPECT_EQ(shared.damaged(), std::vector<std::wstring>{});
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_EQ(shared.damaged(), std::vector<std::wstring>{});
  EXPECT_FALSE(exists(low + L"\\QuillavonClient.exe"));
  EXPECT_FALSE(exists(low + L"\\kvt-1401100-0-module.xml"));
  EXPECT_TRUE(isFolder(low));
  expectNothingPendingAtOrBelow(low);
  expectNothingPendingAbove(low);
  shared.remove();
}

// A folder given in the long-path form (a share's syntax, "\\?\C:\...") is an installation when
// it holds the proof.
TEST_F(HostileRecordsTest, AFolderInTheLongPathFormIsAcceptedWithItsProof) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  TempFolder elsewhere;
  UserFiles user(elsewhere.path());
  ASSERT_TRUE(user.plant({L"notes.doc", L"setup.cfg"}));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"kvt-1401100-0-module.xml"), kDescription));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"kvt-1401100-0-npquillavon.dll"), "MZ"));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"QuillavonClient.exe"), "MZ"));
  setRecord(L"\\\\?\\" + elsewhere.path());
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_FALSE(exists(elsewhere.file(L"kvt-1401100-0-module.xml")));
  EXPECT_FALSE(exists(elsewhere.file(L"kvt-1401100-0-npquillavon.dll")));
  EXPECT_FALSE(exists(elsewhere.file(L"QuillavonClient.exe")));
  EXPECT_EQ(user.damaged(), std::vector<std::wstring>{});
  EXPECT_TRUE(exists(launcher())) << "the default directory was emptied";
  user.remove();
}

// Links inside the installation, named like what a removal deletes, that lead to a user's
// folder and files: nothing they lead to is deleted, nor left for the restart. (Under Wine they
// are Unix symbolic links; junctions cannot be made there.)
TEST_F(HostileRecordsTest, LinksInsideTheInstallationAreNotFollowed) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  stopClients();
  TempFolder user;
  UserFiles files(user.path());
  ASSERT_TRUE(files.plant({L"thesis.docx", L"photos\\holiday.jpg", L"photos\\content.txt",
                           L"music\\song.mp3", L"music\\tmp-mix.wav"}));
  ASSERT_TRUE(writeWholeFile(user.file(L"photos\\content.txt"), "header\nholiday.jpg\n"));
  const std::pair<std::wstring, std::wstring> links[] = {
      {L"QUILPROGRAM-photos", L"photos"},
      {L"tmp-music", L"music"},
      {L"setup.cfg", L"thesis.docx"},
      {L"kvt-1401100-0-crashreport.exe", L"thesis.docx"},
  };
  std::vector<std::wstring> made;
  for (const auto& [name, target] : links) {
    if (!makeUnixLink(installed(name), user.file(target))) break;
    made.push_back(installed(name));
  }
  if (made.size() != std::size(links)) {
    for (const std::wstring& link : made) removeUnixLink(link);
    GTEST_SKIP() << "no links can be made here";
  }
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_EQ(readWholeFile(user.file(L"photos\\content.txt")), "header\nholiday.jpg\n");
  ::DeleteFileW(user.file(L"photos\\content.txt").c_str());
  ASSERT_TRUE(
      writeWholeFile(user.file(L"photos\\content.txt"), userFileContents(L"photos\\content.txt")));
  EXPECT_EQ(files.damaged(), std::vector<std::wstring>{});
  expectNothingPendingAtOrBelow(user.path());
  EXPECT_FALSE(exists(launcher()));
  for (const std::wstring& link : made) {
    EXPECT_TRUE(isLinkThere(link)) << narrow(link);
    EXPECT_TRUE(removeUnixLink(link));
  }
  forgetPendingRestartPaths(installDir());
  files.remove();
}

// The installation directory and the Start-menu folder of the product, each a link to a user's
// folder holding files by the names a removal deletes there: an uninstallation enters neither.
TEST_F(HostileRecordsTest, LinkedFoldersOfTheProductAreNotEntered) {
  TempFolder user;
  UserFiles files(user.path());
  ASSERT_TRUE(files.plant(
      {L"installation\\QuillavonClient.exe", L"installation\\setup.cfg", L"installation\\tmp-x.dat",
       L"installation\\eula.rtf", L"installation\\kvt-1401100-0-npquillavon.dll",
       L"installation\\QUILPROGRAM-a\\content.txt", L"menu\\Farview HD\u2122 App.lnk",
       L"menu\\License.lnk", L"menu\\Uninstall Farview HD\u2122 App.lnk"}));
  const std::wstring description = user.file(L"installation\\kvt-1401100-0-module.xml");
  ASSERT_TRUE(writeWholeFile(description, kDescription));
  ASSERT_TRUE(::CreateDirectoryW((shellFolder(CSIDL_APPDATA) + L"\\Quillavon").c_str(), nullptr) ||
              ::GetLastError() == ERROR_ALREADY_EXISTS);
  if (!makeUnixLink(installDir(), user.file(L"installation"))) GTEST_SKIP() << "no links here";
  ASSERT_TRUE(makeUnixLink(startMenuFolder(), user.file(L"menu")));
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_EQ(files.damaged(), std::vector<std::wstring>{});
  EXPECT_EQ(readWholeFile(description), kDescription);
  expectNothingPendingAtOrBelow(user.path());
  EXPECT_TRUE(isLinkThere(installDir()));
  EXPECT_TRUE(isLinkThere(startMenuFolder()));
  EXPECT_TRUE(removeUnixLink(installDir()));
  EXPECT_TRUE(removeUnixLink(startMenuFolder()));
  files.remove();
}

// A file that is held while the record spells the installation another way, then a
// reinstallation, then a restart: the new installation is whole after the restart.
TEST_F(HostileRecordsTest, ARestartAfterARemovalInAnotherSpellingKeepsTheNewInstallation) {
  std::wstring restart = testSystem().systemFolder + L"\\wineboot.exe";
  if (!exists(restart)) GTEST_SKIP() << "no restart to run here";
  const std::wstring source = environmentPath(L"QUIL_SOURCE") + L"\\content\\payload\\";
  const std::wstring held[] = {L"QuillavonClient.exe", L"kvt-1401100-0-libQuillavonClient.dll"};
  for (bool throughOtherDrive : {true, false}) {
    ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
    stopClients();
    std::optional<std::wstring> otherDrive = throughRootDrive(installDir());
    if (!otherDrive) GTEST_SKIP() << "no second spelling of the folder outside Wine";
    const std::wstring spelt = throughOtherDrive ? *otherDrive : L"\\\\?\\" + installDir();
    SCOPED_TRACE(narrow(spelt));
    setRecord(spelt);
    std::vector<std::unique_ptr<HeldFile>> handles;
    for (const std::wstring& name : held) {
      handles.push_back(std::make_unique<HeldFile>(installed(name)));
      ASSERT_TRUE(handles.back()->held()) << narrow(name);
    }
    EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
    handles.clear();
    ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
    stopClients();
    EXPECT_EQ(runProcess(L"\"" + restart + L"\" -r", 60000), 0u);
    EXPECT_EQ(readWholeFile(launcher()),
              readWholeFile(environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonClient.exe"));
    EXPECT_EQ(readWholeFile(installed(L"kvt-1401100-0-libQuillavonClient.dll")),
              readWholeFile(source + L"kvt-1401100-0-libQuillavonClient.dll"));
    EXPECT_TRUE(exists(installed(L"kvt-1401100-0-module.xml")));
    EXPECT_TRUE(exists(installed(L"eula.rtf")));
    ASSERT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  }
}

// Raw payload records appended to the shipped payload.
void appendRecord(Bytes& payload, const std::string& nameBytes, const std::string& contents) {
  auto bigEndian = [&payload](std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
      payload.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  };
  bigEndian(nameBytes.size(), 4);
  payload.insert(payload.end(), nameBytes.begin(), nameBytes.end());
  bigEndian(static_cast<std::uint64_t>(-1), 8);
  bigEndian(contents.size(), 4);
  payload.insert(payload.end(), contents.begin(), contents.end());
}

// A payload whose names are not UTF-8, or name one file twice as Windows compares names, ends
// the installation with 3040 before anything is changed: the previous installation is whole.
TEST_F(HostileRecordsTest, PayloadNamesAreCheckedBeforeAnythingChanges) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  stopClients();
  const std::string launcherBytes = readWholeFile(launcher());
  std::vector<std::wstring> before = namesIn(installDir());
  std::sort(before.begin(), before.end());
  const struct {
    const char* what;
    std::string first, second;
  } cases[] = {
      {"a name that is not UTF-8", "notes\x80.txt", ""},
      {"an overlong letter", "\xC1\xA1.txt", ""},
      {"two names equal but for case", "readme.txt", "README.TXT"},
      {"two names equal but for case, not ASCII", "\xC3\xA4rger.txt", "\xC3\x84RGER.TXT"},
      {"a payload file's name in capitals", "QUILLAVONCLIENT.EXE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    Bytes payload = shippedResource(10700);
    appendRecord(payload, c.first, "the first");
    if (!c.second.empty()) appendRecord(payload, c.second, "the second");
    std::wstring copy = installerWithPayload(folder, payload);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(runCopy(copy, L"-silent -accepteulaalways -installonly"), 3040u);
    EXPECT_EQ(readWholeFile(launcher()), launcherBytes) << "the previous installation changed";
    EXPECT_TRUE(exists(installed(L"kvt-1401100-0-module.xml")));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kProductKey));
    std::vector<std::wstring> after = namesIn(installDir());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
}

// An earlier version of an internal build named its shortcuts without the environment name,
// as the release build names its own: those links go when they lead to this installation, and
// stay when they are the release's. (The links are the installers' own, copied.)
TEST_F(HostileRecordsTest, AnEarlierVersionsShortcutsGoOnlyWhenTheyAreThisInstallations) {
  TempFolder folder, releaseFolder;
  std::wstring test =
      installerWithSettings(folder, [](payload::settings::SettingsDocument& settings) {
        settings.environmentName = u"TEST";
        settings.startMenuShortcuts = true;
      });
  std::wstring releaseWithLinks = installerWithSettings(
      releaseFolder,
      [](payload::settings::SettingsDocument& settings) { settings.startMenuShortcuts = true; });
  ASSERT_FALSE(test.empty());
  ASSERT_FALSE(releaseWithLinks.empty());
  Environment testEnvironment{L"TEST"};
  Environment release{L""};
  const std::wstring earlierFolder = release.startMenuFolder();
  const std::wstring product = earlierFolder + L"\\" + release.displayName() + L".lnk";
  const std::wstring licence = earlierFolder + L"\\License.lnk";
  const std::wstring uninstall = earlierFolder + L"\\" + release.uninstallLink();
  const std::wstring earlierLinks[] = {product, licence, uninstall, release.desktopLink()};

  // The release's links (the same names) stay.
  ASSERT_EQ(runCopy(releaseWithLinks, L"-silent -accepteulaalways -installonly"), 3010u);
  ASSERT_TRUE(::CopyFileW(product.c_str(), release.desktopLink().c_str(), FALSE));
  ASSERT_EQ(runCopy(test, L"-silent -accepteulaalways -installonly"), 3010u);
  for (const std::wstring& link : earlierLinks) ASSERT_TRUE(exists(link)) << narrow(link);
  EXPECT_EQ(runCopy(test, L"-uninstall -silent -accepteulaalways"), 3010u);
  for (const std::wstring& link : earlierLinks) EXPECT_TRUE(exists(link)) << narrow(link);
  EXPECT_FALSE(exists(testEnvironment.startMenuFolder()));
  EXPECT_TRUE(exists(release.launcher()));
  ASSERT_EQ(runCopy(releaseWithLinks, L"-uninstall -silent -accepteulaalways"), 3010u);
  ::DeleteFileW(release.desktopLink().c_str());
  ASSERT_FALSE(exists(earlierFolder));

  // An earlier TEST installation's links by those names go, and with them their folder.
  ASSERT_EQ(runCopy(test, L"-silent -accepteulaalways -installonly"), 3010u);
  const std::wstring testFolder = testEnvironment.startMenuFolder();
  ASSERT_TRUE(::CreateDirectoryW(earlierFolder.c_str(), nullptr));
  const std::pair<std::wstring, std::wstring> copies[] = {
      {testFolder + L"\\" + testEnvironment.displayName() + L".lnk", product},
      {testFolder + L"\\License.lnk", licence},
      {testFolder + L"\\" + testEnvironment.uninstallLink(), uninstall},
      {testFolder + L"\\" + testEnvironment.displayName() + L".lnk", release.desktopLink()},
  };
  for (const auto& [from, to] : copies)
    ASSERT_TRUE(::CopyFileW(from.c_str(), to.c_str(), FALSE)) << narrow(from);
  EXPECT_EQ(runCopy(test, L"-uninstall -silent -accepteulaalways"), 3010u);
  for (const std::wstring& link : earlierLinks) EXPECT_FALSE(exists(link)) << narrow(link);
  EXPECT_FALSE(exists(earlierFolder));
  EXPECT_FALSE(exists(testFolder));
  removeTree(testEnvironment.directory());
}

}  // namespace
}  // namespace quil::test
