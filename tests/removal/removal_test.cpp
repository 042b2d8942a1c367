// Removing an installation directory against the real Windows file functions under Wine.
//
// Wine lets a running program's own file be deleted, so where a test needs a file that cannot be
// deleted but can be renamed (what a running program's file is on Windows) it marks the file
// read-only: DeleteFileW refuses it, MoveFileExW renames it.
#include "removal/removal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "payload/archive/payload_source.h"
#include "payload/payload_writer.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/common/harness.h"
#include "tests/common/log_recorder.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/user_files.h"
#include "tests/common/wine.h"
#include "win/file_stream.h"
#include "win/scoped_handle.h"
#include "win/temp_files.h"
#include "win/wide_text.h"

namespace quil::removal {
namespace {

using test::TempFolder;
using win::FilePath;

std::string narrow(std::u16string_view text) {
  Bytes bytes = encodeUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

std::wstring wideOf(const FilePath& path) { return std::wstring(win::wide(path.toString())); }

void writeFile(const FilePath& file, const std::string& contents = "x") {
  ASSERT_TRUE(test::writeWholeFile(wideOf(file), contents))
      << std::string(file.toString().begin(), file.toString().end());
}

void makeReadOnly(const FilePath& file) {
  ASSERT_TRUE(::SetFileAttributesW(win::wide(file.toString()), FILE_ATTRIBUTE_READONLY));
}

// Clears the read-only mark and deletes a file a test moved aside.
void discard(const std::u16string& path) {
  ::SetFileAttributesW(win::wide(path), FILE_ATTRIBUTE_NORMAL);
  ::DeleteFileW(win::wide(path));
}

bool isQuiTempName(std::u16string_view name) {
  std::u16string lower = win::lowerCase(name);
  if (lower.size() < 8 || lower.substr(0, 3) != u"qui" || lower.substr(lower.size() - 4) != u".tmp")
    return false;
  for (char16_t c : lower.substr(3, lower.size() - 7)) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

std::vector<std::u16string> sorted(std::vector<std::u16string> names) {
  for (auto& n : names) n = win::lowerCase(n);
  std::sort(names.begin(), names.end());
  return names;
}

class RemovalTest : public ::testing::Test {
 protected:
  FilePath base() const { return FilePath(win::fromWide(scratch_.path().c_str())); }
  FilePath directory() const { return FilePath(base(), u"Quillavon Streaming Services"); }
  FilePath in(std::u16string_view name) const { return FilePath(directory(), name); }

  void SetUp() override { ASSERT_TRUE(directory().makeDirectories()); }

  TempFolder scratch_;
  DeferredDeletions deferred_;
};

std::filesystem::path sourceFolder() {
  return std::filesystem::path(test::environmentPath(L"QUIL_SOURCE"));
}

TEST_F(RemovalTest, ShippedPayloadAndLicenceLeaveNothingBehind) {
  std::vector<std::filesystem::path> inputs = {
      sourceFolder() / "content" / "payload",
      std::filesystem::path(test::environmentPath(L"QUIL_OUT_WIN")) / "QuillavonClient.exe"};
  payload::archive::PayloadArchive archive =
      payload::archive::openArchive(payload::archive::writePayloadArchive(inputs));
  payload::InstallJournal journal;
  ASSERT_TRUE(
      writeArchive(directory(), archive, journal,
                   [](const payload::settings::Message&, std::uint32_t, int) { return 3; }));
  journal.commit();
  writeFile(in(u"eula.rtf"), "{\\rtf1}");
  ASSERT_GE(directory().listNames().size(), 11u);

  removeInstalledFiles(directory(), deferred_, u"", {u"KZRstreaming.exe"});
  EXPECT_FALSE(directory().exists());
  EXPECT_TRUE(deferred_.entries.empty());
}

TEST_F(RemovalTest, Launcher3OnlyFilesSurviveAndTheDirectoryIsScheduled) {
  writeFile(in(u"kvt-1401100-0-module.xml"),
            "<module name='kvt'><file name='lib.dll'/><file name='update-content.txt' "
            "launcher3only='true'/>"
            "<file name='gone.txt' launcher3only='false'/></module>");
  writeFile(in(u"kvt-1401100-0-lib.dll"));
  writeFile(in(u"kvt-1401100-0-update-content.txt"));
  writeFile(in(u"kvt-1401100-x-notamodule.dll"));  // the index is no number
  removeInstalledFiles(directory(), deferred_, u"", {});
  EXPECT_EQ(sorted(directory().listNames()),
            (std::vector<std::u16string>{u"kvt-1401100-0-update-content.txt",
                                         u"kvt-1401100-x-notamodule.dll"}));
  ASSERT_EQ(deferred_.entries.size(), 1u);
  EXPECT_EQ(deferred_.entries[0], u"d" + directory().fullPath());
}

TEST_F(RemovalTest, ModuleIdentifiersDifferingInCaseAreHandledOnce) {
  writeFile(in(u"kvt-1401100-0-a.dll"));
  writeFile(in(u"KVT-1401100-0-b.dll"));
  writeFile(in(u"kvt-1401100a-0-c.dll"));
  quil::test::LogRecorder log;
  removeInstalledFiles(directory(), deferred_, u"", {});
  std::vector<std::u16string> unreadable;
  for (const auto& r : log.records()) {
    if (r.level == kLogWarning && r.message.substr(0, 6) == msg::moduleDescriptionNotRead)
      unreadable.push_back(r.message.substr(6));
  }
  // No description exists: each distinct module is tried once and its files stay.
  ASSERT_EQ(unreadable.size(), 2u);
  EXPECT_TRUE(
      win::equalsIgnoreCase(unreadable[0], inQuotes(in(u"kvt-1401100-0-module.xml").toString())));
  EXPECT_TRUE(
      win::equalsIgnoreCase(unreadable[1], inQuotes(in(u"kvt-1401100A-0-module.xml").toString())));
  EXPECT_EQ(directory().listNames().size(), 3u);
}

TEST_F(RemovalTest, PatternsIgnoreCaseAndFixedNamesIncludeTheEnvironmentsLauncher) {
  const std::pair<std::u16string_view, bool> names[] = {
      {u"EULA-1406130.RTF", true},
      {u"eula.rtf", true},
      {u"HS_ERR_PID12.LOG", true},
      {u"tmp-download", true},
      {u"TMP-Y.dat", true},
      {u"QUI1A2B.TMP", true},
      {u"custom-error.ico", true},
      {u"gc.log", true},
      {u"QuillavonClientTEST.exe", true},
      {u"cache.xml", true},
      {u"myeula.rtf", false},
      {u"eula.rtf.bak", false},
      {u"hs_err.txt", false},
      {u"QuillavonClient.exe", false},
      {u"quillauncher-calls.txt", false},
  };
  for (const auto& [name, removed] : names) writeFile(in(name));
  removeInstalledFiles(directory(), deferred_, u"TEST", {});
  std::vector<std::u16string> kept;
  for (const auto& [name, removed] : names) {
    if (!removed) kept.emplace_back(name);
  }
  EXPECT_EQ(sorted(directory().listNames()), sorted(kept));
}

TEST_F(RemovalTest, ProgramFolderContentListsSkipTheHeaderLine) {
  FilePath program = in(u"QuilProgram-player");
  ASSERT_TRUE(FilePath(program, u"sub").makeDirectories());
  writeFile(FilePath(program, u"content.txt"),
            "header line,1\r\nsub\\file.dat,123\r\n\r\nother.dat\n");
  writeFile(FilePath(program, u"header line"));
  writeFile(FilePath(program, u"sub\\file.dat"));
  writeFile(FilePath(program, u"other.dat"));
  removeInstalledFiles(directory(), deferred_, u"", {});
  EXPECT_TRUE(FilePath(program, u"header line").exists());
  EXPECT_FALSE(FilePath(program, u"sub\\file.dat").exists());
  EXPECT_FALSE(FilePath(program, u"other.dat").exists());
  EXPECT_FALSE(FilePath(program, u"content.txt").exists());
  // The program folder and the directory are not empty: both are left for the restart.
  EXPECT_EQ(deferred_.entries, (std::vector<std::u16string>{u"d" + program.fullPath(),
                                                            u"d" + directory().fullPath()}));
}

// A program folder's list names files of that folder, a module description and the extra files
// name files of the installation directory: nothing that resolves outside is deleted.
TEST_F(RemovalTest, NamesFromTheFolderNeverReachOutsideIt) {
  const FilePath victims[] = {FilePath(base(), u"victim1.txt"), FilePath(base(), u"victim2.txt"),
                              FilePath(base(), u"victim3.txt"), in(u"victim4.txt")};
  for (const FilePath& victim : victims) writeFile(victim);
  FilePath program = in(u"QUILPROGRAM-x");
  ASSERT_TRUE(program.makeDirectory());
  writeFile(FilePath(program, u"content.txt"), "header\n..\\..\\victim1.txt,1\n..\\victim4.txt\n" +
                                                   narrow(victims[1].fullPath()) + "\n");
  writeFile(in(u"kvt-1401100-0-module.xml"),
            "<module><file name='\\..\\..\\victim2.txt'/><file "
            "name='..\\..\\..\\victim1.txt'/></module>");
  removeInstalledFiles(directory(), deferred_, u"",
                       {u"..\\victim3.txt", u"sub\\..\\..\\victim3.txt", u"..", u""});
  for (const FilePath& victim : victims) {
    EXPECT_TRUE(victim.exists()) << std::string(victim.toString().begin(), victim.toString().end());
  }
}

// The launcher goes by every name an installation may have written it under: an internal build
// whose launcher keeps the release name leaves no launcher, and so no directory, behind.
TEST_F(RemovalTest, LaunchersGoByTheNamesTheInstallationUsed) {
  writeFile(in(u"QuillavonClient.exe"));
  writeFile(in(u"QuillavonClientTEST.exe"));
  writeFile(in(u"Branded.exe"));
  writeFile(in(u"eula.rtf"));
  const FilePath outside(base(), u"victim.exe");
  writeFile(outside);
  removeInstalledFiles(
      directory(), deferred_, u"TEST", {},
      {u"QuillavonClient.exe", u"quillavonclienttest.exe", u"Branded.exe", u"..\\victim.exe", u""});
  EXPECT_FALSE(directory().exists());
  EXPECT_TRUE(deferred_.entries.empty());
  EXPECT_TRUE(outside.exists());
}

TEST_F(RemovalTest, ExtraFilesAreResolvedInsideTheDirectory) {
  writeFile(in(u"KZRstreaming.exe"));
  ASSERT_TRUE(in(u"sub").makeDirectory());
  writeFile(in(u"sub\\extra.dat"));
  removeInstalledFiles(directory(), deferred_, u"",
                       {u"KZRstreaming.exe", u"sub\\.\\x\\..\\extra.dat"});
  EXPECT_FALSE(in(u"KZRstreaming.exe").exists());
  EXPECT_FALSE(in(u"sub\\extra.dat").exists());
}

TEST_F(RemovalTest, ARunningProgramsFileGoesAndTheNewVersionIsWrittenAtOnce) {
  FilePath launcher = in(u"QuillavonClient.exe");
  std::wstring source = test::environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonClient.exe";
  ASSERT_TRUE(::CopyFileW(source.c_str(), wideOf(launcher).c_str(), FALSE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + wideOf(launcher) + L"\"";
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
  win::ScopedHandle processHandle(process.hProcess), threadHandle(process.hThread);
  ::WaitForInputIdle(process.hProcess, 5000);

  EXPECT_TRUE(removeFile(deferred_, launcher));
  win::FileOutput next(launcher, false);
  next.write(Bytes{'M', 'Z'});
  next.close();
  EXPECT_EQ(launcher.length(), 2);
  ::TerminateProcess(process.hProcess, 0);
  ::WaitForSingleObject(process.hProcess, 5000);
  // Where Windows (or Wine, now and then) refuses the deletion, the old file was moved aside.
  for (const std::u16string& entry : deferred_.entries) discard(entry.substr(1));
}

TEST_F(RemovalTest, AFileThatCannotBeDeletedIsMovedIntoTheTemporaryFolder) {
  FilePath library = in(u"kvt-1401100-0-libQuillavonClient.dll");
  writeFile(library, "old");
  makeReadOnly(library);
  EXPECT_TRUE(removeFile(deferred_, library));
  ASSERT_EQ(deferred_.entries.size(), 1u);
  std::u16string moved = deferred_.entries[0].substr(1);
  EXPECT_EQ(deferred_.entries[0][0], u'f');
  FilePath movedPath(moved);
  EXPECT_TRUE(isQuiTempName(movedPath.name())) << std::string(moved.begin(), moved.end());
  EXPECT_EQ(*movedPath.parent(), FilePath(*deferred_.temporaryFolder));
  EXPECT_EQ(test::readWholeFile(std::wstring(win::wide(moved))), "old");
  EXPECT_FALSE(deferred_.sameFolderMode);
  // The name is free for the new version at once.
  writeFile(library, "new");
  EXPECT_EQ(test::readWholeFile(wideOf(library)), "new");
  discard(moved);
}

TEST_F(RemovalTest, SameFolderModeAfterAFailedMoveIntoTheTemporaryFolder) {
  deferred_.temporaryFolder = FilePath(base(), u"no such folder").toString();
  FilePath first = in(u"a.dll"), second = in(u"b.dll");
  writeFile(first);
  writeFile(second);
  makeReadOnly(first);
  makeReadOnly(second);
  EXPECT_FALSE(removeFile(deferred_, first));
  EXPECT_TRUE(deferred_.sameFolderMode);
  deferred_.temporaryFolder = base().toString();  // would work now, but is not tried again
  EXPECT_FALSE(removeFile(deferred_, second));
  ASSERT_EQ(deferred_.entries.size(), 2u);
  for (const std::u16string& entry : deferred_.entries) {
    FilePath moved(entry.substr(1));
    EXPECT_EQ(*moved.parent(), directory());
    EXPECT_TRUE(isQuiTempName(moved.name()));
  }
  EXPECT_FALSE(first.exists());
  EXPECT_FALSE(second.exists());
  // A later removal of the directory deletes the moved-aside copies by their pattern.
  for (const std::u16string& entry : deferred_.entries)
    ::SetFileAttributesW(win::wide(entry.substr(1)), FILE_ATTRIBUTE_NORMAL);
  DeferredDeletions next;
  removeInstalledFiles(directory(), next, u"", {});
  EXPECT_FALSE(directory().exists());
}

TEST_F(RemovalTest, AFileThatCanNeitherBeDeletedNorMovedIsLeftForTheRestart) {
  FilePath held = in(u"held.dll");
  win::ScopedHandle handle(::CreateFileW(win::wide(held.toString()), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(handle.valid());
  EXPECT_FALSE(removeFile(deferred_, held));
  EXPECT_TRUE(deferred_.sameFolderMode);
  EXPECT_EQ(deferred_.entries, std::vector<std::u16string>{u"f" + held.fullPath()});
  EXPECT_TRUE(held.exists());
  EXPECT_EQ(directory().listNames().size(), 1u);  // no "qui" file left behind by the failed moves
}

// The file steps act on files only: a folder that bears a pattern's, a fixed, a module file's or
// an extra file's name stays where it is with its files, and nothing is scheduled for it.
TEST_F(RemovalTest, FoldersBearingTheNamesOfFilesStayWhereTheyAre) {
  writeFile(in(u"kvt-1401100-0-module.xml"), "<module><file name='lib.dll'/></module>");
  const std::u16string_view folders[] = {u"tmp-userfolder",
                                         u"eula.rtf",
                                         u"EULA-old.RTF",
                                         u"hs_err_photos.log",
                                         u"quiet.tmp",
                                         u"setup.cfg",
                                         u"cache.xml",
                                         u"QuillavonClient.exe",
                                         u"kvt-1401100-0-lib.dll",
                                         u"KZRstreaming.exe"};
  for (std::u16string_view name : folders) {
    ASSERT_TRUE(in(name).makeDirectory());
    writeFile(FilePath(in(name), u"photo.jpg"), "the user's " + narrow(name));
  }
  ASSERT_TRUE(in(u"tmp-empty").makeDirectory());
  // Folders moved aside into the temporary folder would be there under "qui…" names.
  FilePath temp(win::tempDirectory());
  auto movedFolders = [&] {
    std::vector<std::u16string> found;
    for (const std::u16string& name : temp.listNames()) {
      if (isQuiTempName(name) && FilePath(temp, name).isDirectory()) found.push_back(name);
    }
    return found;
  };
  std::vector<std::u16string> movedBefore = movedFolders();

  removeInstalledFiles(directory(), deferred_, u"", {u"KZRstreaming.exe"});
  for (std::u16string_view name : folders) {
    EXPECT_EQ(test::readWholeFile(wideOf(FilePath(in(name), u"photo.jpg"))),
              "the user's " + narrow(name));
  }
  EXPECT_TRUE(in(u"tmp-empty").isDirectory());
  EXPECT_FALSE(in(u"kvt-1401100-0-module.xml").exists());
  EXPECT_EQ(movedFolders(), movedBefore) << "a folder was moved aside";
  // Only the directory, which still holds the folders, is left for the restart.
  EXPECT_EQ(deferred_.entries, std::vector<std::u16string>{u"d" + directory().fullPath()});
}

TEST_F(RemovalTest, FoldersAndMissingFiles) {
  EXPECT_TRUE(removeFile(deferred_, in(u"missing.txt")));
  EXPECT_TRUE(removeFolder(deferred_, in(u"missing")));
  writeFile(in(u"x.txt"));
  EXPECT_FALSE(removeFolder(deferred_, directory()));
  EXPECT_EQ(deferred_.entries, std::vector<std::u16string>{u"d" + directory().fullPath()});
  EXPECT_TRUE(removeFile(deferred_, in(u"x.txt")));
  EXPECT_TRUE(removeFolder(deferred_, directory()));

  DeferredDeletions missing;
  removeInstalledFiles(FilePath(base(), u"never installed"), missing, u"", {u"KZRstreaming.exe"});
  EXPECT_TRUE(missing.entries.empty());

  // A file where the folder was expected is no folder to schedule.
  FilePath aFile(base(), u"a file");
  writeFile(aFile, "kept");
  DeferredDeletions file;
  EXPECT_FALSE(removeFolder(file, aFile));
  removeInstalledFiles(aFile, file, u"", {});
  EXPECT_TRUE(file.entries.empty());
  EXPECT_EQ(test::readWholeFile(wideOf(aFile)), "kept");
}

TEST_F(RemovalTest, TempFilesStartingWithTmp) {
  for (auto name : {u"tmp-1", u"TMP-2.log", u"other.tmp", u"atmp-3"}) writeFile(in(name));
  removeTempFiles(deferred_, directory());
  EXPECT_EQ(sorted(directory().listNames()),
            (std::vector<std::u16string>{u"atmp-3", u"other.tmp"}));
}

// The pending deletions Windows keeps for the next restart.
std::u16string pendingRenames() {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return {};
  }
  DWORD size = 0;
  ::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
  std::u16string value(size / 2 + 1, u'\0');
  ::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                     reinterpret_cast<BYTE*>(value.data()), &size);
  ::RegCloseKey(key);
  return value;
}

TEST_F(RemovalTest, ScheduledEntriesAndLoggedRefusals) {
  writeFile(in(u"left.dll"));
  deferred_.entries = {u"f", u"f" + in(u"left.dll").fullPath(), u"d" + directory().fullPath()};
  quil::test::LogRecorder log;
  scheduleDeferred(deferred_);
  std::vector<std::u16string> refused, scheduled;
  for (const auto& r : log.records()) {
    if (r.message.substr(0, 6) == msg::notScheduledForRestart)
      refused.push_back(r.message.substr(6));
    if (r.message.substr(0, 6) == msg::scheduledForRestart)
      scheduled.push_back(r.message.substr(6));
    EXPECT_EQ(r.level, kLogInfo);
  }
  EXPECT_EQ(refused, std::vector<std::u16string>{u"\"\""});
  EXPECT_EQ(scheduled, (std::vector<std::u16string>{inQuotes(in(u"left.dll").fullPath()),
                                                    inQuotes(directory().fullPath())}));
  std::u16string pending = win::lowerCase(pendingRenames());
  EXPECT_NE(pending.find(win::lowerCase(in(u"left.dll").fullPath())), std::u16string::npos);
  EXPECT_NE(pending.find(win::lowerCase(directory().fullPath())), std::u16string::npos);
}

// A user's folder beside the installation, and links to it planted inside the installation under
// the names a removal deletes by (Unix symbolic links under Wine: a link to a folder shows as a
// reparse point, a link to a file as the file itself).
class RemovalLinkTest : public RemovalTest {
 protected:
  void SetUp() override {
    RemovalTest::SetUp();
    ASSERT_TRUE(user_.plant({L"thesis.docx", L"notes.txt", L"lib.txt", L"photos\\holiday.jpg",
                             L"sub\\a.jpg", L"folder\\kept.txt"}));
    // The user's folder holds a content list, as a program folder would.
    ASSERT_TRUE(
        test::writeWholeFile(user_.folder() + L"\\photos\\content.txt", "header\nholiday.jpg\n"));
  }
  void TearDown() override {
    for (const std::wstring& link : links_) EXPECT_TRUE(test::removeUnixLink(link));
    RemovalTest::TearDown();
  }
  // False when this system makes no links.
  bool link(const FilePath& at, const std::wstring& target) {
    std::wstring path = wideOf(at);
    if (!test::makeUnixLink(path, user_.folder() + L"\\" + target)) return false;
    links_.push_back(path);
    return true;
  }
  std::vector<std::wstring> damaged() const {
    std::vector<std::wstring> damaged = user_.damaged();
    if (test::readWholeFile(user_.folder() + L"\\photos\\content.txt") != "header\nholiday.jpg\n")
      damaged.emplace_back(L"photos\\content.txt");
    return damaged;
  }

  test::UserFiles user_{std::wstring(win::wide(FilePath(base(), u"user").toString()))};
  std::vector<std::wstring> links_;
};

TEST_F(RemovalLinkTest, LinksInsideTheInstallationAreNeverFollowed) {
  writeFile(in(u"kvt-1401100-0-module.xml"),
            "<module><file name='lib.dll'/><file name='own.dll'/></module>");
  writeFile(in(u"kvt-1401100-0-own.dll"));
  FilePath program = in(u"QUILPROGRAM-real");
  ASSERT_TRUE(program.makeDirectory());
  writeFile(FilePath(program, u"content.txt"), "header\nsub\\a.jpg\nown.dat\n");
  writeFile(FilePath(program, u"own.dat"));
  if (!link(in(u"setup.cfg"), L"thesis.docx")) GTEST_SKIP() << "no links can be made here";
  ASSERT_TRUE(link(in(u"tmp-notes.txt"), L"notes.txt"));        // a pattern's name
  ASSERT_TRUE(link(in(u"kvt-1401100-0-lib.dll"), L"lib.txt"));  // listed by the module
  ASSERT_TRUE(link(in(u"QUILPROGRAM-photos"), L"photos"));      // a program folder's name
  ASSERT_TRUE(link(FilePath(program, u"sub"), L"sub"));         // on a content list's way
  ASSERT_TRUE(link(in(u"sub"), L"sub"));                        // on a module file's way
  ASSERT_TRUE(link(in(u"tmp-folder"), L"folder"));              // a folder by a pattern
  ASSERT_TRUE(link(in(u"KZRstreaming.exe"), L"folder"));        // an extra file's name

  removeInstalledFiles(directory(), deferred_, u"", {u"KZRstreaming.exe", u"sub\\a.jpg"});
  EXPECT_EQ(damaged(), std::vector<std::wstring>{});
  // The installation's own files went; every link stays (deleting one through Wine would delete
  // what it points at), so the directory is left for the restart, and nothing else is.
  EXPECT_FALSE(in(u"kvt-1401100-0-own.dll").exists());
  EXPECT_FALSE(FilePath(program, u"own.dat").exists());
  EXPECT_FALSE(FilePath(program, u"content.txt").exists());
  for (const std::wstring& path : links_) EXPECT_TRUE(test::isLinkThere(path));
  EXPECT_EQ(deferred_.entries, (std::vector<std::u16string>{u"d" + program.fullPath(),
                                                            u"d" + directory().fullPath()}));
}

TEST_F(RemovalLinkTest, AnInstallationDirectoryThatIsALinkIsNotEntered) {
  ASSERT_TRUE(user_.plant({L"setup.cfg", L"tmp-draft.txt", L"kvt-1-0-x"}));
  const std::wstring description = user_.folder() + L"\\kvt-1-0-module.xml";
  ASSERT_TRUE(test::writeWholeFile(description, "<module><file name='x'/></module>"));
  FilePath linked(base(), u"Linked Installation");
  if (!test::makeUnixLink(wideOf(linked), user_.folder())) GTEST_SKIP() << "no links here";
  links_.push_back(wideOf(linked));
  removeInstalledFiles(linked, deferred_, u"", {});
  removeProductFiles(linked, deferred_, {u"kvt"}, {u"setup.cfg"});
  EXPECT_FALSE(removeFolder(deferred_, linked));
  EXPECT_FALSE(removeEmptyFolder(deferred_, linked));
  EXPECT_EQ(damaged(), std::vector<std::wstring>{});
  EXPECT_EQ(test::readWholeFile(description), "<module><file name='x'/></module>");
  EXPECT_TRUE(deferred_.entries.empty());
  EXPECT_TRUE(test::isLinkThere(wideOf(linked)));
}

// A folder that other programs share loses only this product's names: the files of its own
// modules' descriptions, its launchers, payload and generated files. Another program's module,
// names by the patterns, the fixed names, the extra files and program folders stay.
TEST_F(RemovalTest, ASharedFolderLosesOnlyThisProductsNames) {
  FilePath shared = in(u"LocalLow");
  ASSERT_TRUE(shared.makeDirectory());
  auto at = [&](std::u16string_view name) { return FilePath(shared, name); };
  const std::u16string_view ours[] = {u"kvt-1401100-0-module.xml",
                                      u"kvt-1401100-0-lib.dll",
                                      u"kvt-1401000-0-module.xml",
                                      u"kvt-1401000-0-old.dll",
                                      u"QuillavonClient.exe",
                                      u"eula.rtf",
                                      u"payload.dat"};
  const std::u16string_view others[] = {u"setup.cfg",
                                        u"install.xml",
                                        u"cache.xml",
                                        u"gc.log",
                                        u"uninst.exe",
                                        u"custom.ico",
                                        u"tmp-x.dat",
                                        u"EULA-other.rtf",
                                        u"qui1.tmp",
                                        u"KZRstreaming.exe",
                                        u"abc-1-0-module.xml",
                                        u"abc-1-0-tool.exe",
                                        u"QUILPROGRAM-x\\content.txt",
                                        u"QUILPROGRAM-x\\a.dat"};
  writeFile(at(u"kvt-1401100-0-module.xml"), "<module><file name='lib.dll'/></module>");
  writeFile(at(u"kvt-1401000-0-module.xml"), "<module><file name='old.dll'/></module>");
  writeFile(at(u"abc-1-0-module.xml"), "<module><file name='tool.exe'/></module>");
  ASSERT_TRUE(at(u"QUILPROGRAM-x").makeDirectory());
  writeFile(at(u"QUILPROGRAM-x\\content.txt"), "header\na.dat\n");
  for (std::u16string_view name : ours) {
    if (!at(name).exists()) writeFile(at(name));
  }
  for (std::u16string_view name : others) {
    if (!at(name).exists()) writeFile(at(name), "another program's " + narrow(name));
  }
  removeProductFiles(shared, deferred_, {u"kvt"},
                     {u"QuillavonClient.exe", u"payload.dat", u"eula.rtf", u"..\\victim"});
  for (std::u16string_view name : ours) EXPECT_FALSE(at(name).exists()) << narrow(name);
  for (std::u16string_view name : others) {
    if (name != u"abc-1-0-module.xml" && name != u"QUILPROGRAM-x\\content.txt") {
      EXPECT_EQ(test::readWholeFile(wideOf(at(name))), "another program's " + narrow(name));
    }
    EXPECT_TRUE(at(name).exists()) << narrow(name);
  }
  EXPECT_TRUE(deferred_.entries.empty()) << "a shared folder is never left for the restart";

  // Holding nothing else, it goes.
  FilePath alone = in(u"alone");
  ASSERT_TRUE(alone.makeDirectory());
  writeFile(FilePath(alone, u"eula.rtf"));
  removeProductFiles(alone, deferred_, {u"kvt"}, {u"eula.rtf"});
  EXPECT_FALSE(alone.exists());
}

// What a run removes after it left it for the restart (a Start-menu folder whose last link
// another language's names took) is not handed over; nor is a path that is gone by then.
TEST_F(RemovalTest, APathThatWentAfterAllLeavesNothingForTheRestart) {
  FilePath folder = in(u"Start Menu Folder");
  ASSERT_TRUE(folder.makeDirectory());
  writeFile(FilePath(folder, u"German.lnk"));
  EXPECT_FALSE(removeFolder(deferred_, folder));
  EXPECT_EQ(deferred_.entries, std::vector<std::u16string>{u"d" + folder.fullPath()});
  EXPECT_TRUE(removeFile(deferred_, FilePath(folder, u"German.lnk")));
  EXPECT_TRUE(removeFolder(deferred_, folder));
  EXPECT_TRUE(deferred_.entries.empty());

  FilePath gone = in(u"qui1.tmp");
  deferred_.entries = {u"f" + gone.fullPath()};
  quil::test::LogRecorder log;
  scheduleDeferred(deferred_);
  EXPECT_EQ(win::lowerCase(pendingRenames()).find(win::lowerCase(gone.fullPath())),
            std::u16string::npos);
  bool reported = false;
  for (const auto& r : log.records())
    reported = reported || r.message.substr(0, 6) == msg::goneAlreadyNothingLeftForRestart;
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace quil::removal
