// The journal of an installation's changes against the real file and registry functions: what
// its undo puts back (a replaced file to the byte, with its time and attributes; a value with
// its old data and type; a deleted key with its values), what it removes (only what it made),
// what a commit keeps, and the one door at which a change can fail before or after it is made.
#include "payload/install_journal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <string>

#include "support/errors.h"
#include "support/message_codes.h"
#include "tests/common/log_recorder.h"
#include "tests/win/registry_fixture.h"
#include "tests/win/scratch_folder.h"

namespace quil::payload {
namespace {

using win::test::TempFolderPath;
using win::test::TestRegistryKey;
using win::test::utf16Data;

// The name of `inner` relative to the folder that holds the folder `name`.
std::u16string inFolder(const std::u16string& name, const std::u16string& inner) {
  return name + u"\\" + inner;
}

// Every entry below `folder`: a folder as "folder", a file as its attributes, time and bytes.
std::map<std::u16string, std::string> contents(const win::FilePath& folder) {
  std::map<std::u16string, std::string> found;
  for (const std::u16string& name : folder.listNames()) {
    win::FilePath path(folder, name);
    if (path.isDirectory()) {
      found[name] = "folder";
      for (const auto& [inner, what] : contents(path)) found[inFolder(name, inner)] = what;
      continue;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ::GetFileAttributesExW(win::wide(path.toString()), GetFileExInfoStandard, &data);
    found[name] = std::to_string(data.dwFileAttributes) + " " +
                  std::to_string(data.ftLastWriteTime.dwLowDateTime) + " " +
                  quil::test::readWholeFile(std::wstring(win::wide(path.toString())));
  }
  return found;
}

// Every key and value below the test key, with types and data.
std::map<std::u16string, std::string> contents(const TestRegistryKey& test,
                                               const std::u16string& below = u"") {
  std::map<std::u16string, std::string> found;
  win::RegistryKey key =
      win::openKey(HKEY_CURRENT_USER, below.empty() ? test.path() : test.path(below), KEY_READ);
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = valueName(key, index);
    if (!name) break;
    win::RegistryValue value = win::RegistryValue::read(key, *name);
    found[below + u"|" + *name] =
        std::to_string(value.type) + " " + std::string(value.data.begin(), value.data.end());
  }
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = subKeyName(key, index);
    if (!name) break;
    std::u16string child = below.empty() ? *name : below + u"\\" + *name;
    found[child] = "key";
    for (const auto& [inner, what] : contents(test, child)) found[inner] = what;
  }
  return found;
}

void setTime(const win::FilePath& file, std::uint64_t fileTime) {
  HANDLE handle = ::CreateFileW(win::wide(file.toString()), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  FILETIME time{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
  ::SetFileTime(handle, nullptr, nullptr, &time);
  ::CloseHandle(handle);
}

void writeAll(win::FileOutput out, const std::string& bytes) {
  out.write(Bytes(bytes.begin(), bytes.end()));
  out.close();
}

// The changes of one small installation into `folder` and below the test key.
void install(InstallJournal& journal, const TempFolderPath& folder, const TestRegistryKey& test) {
  ASSERT_TRUE(journal.createDirectories(folder / u"Quillavon\\Product"));
  writeAll(journal.createFile(folder / u"Quillavon\\Product\\new.dll"), "new library");
  writeAll(journal.createFile(folder / u"old.txt"), "replaced");
  JournaledKey entry = journal.createKey(test.key().get(), u"Uninstall\\Product", KEY_SET_VALUE);
  payload::writeValue(entry, u"Number", win::RegistryValue::fromString(u"seven no more"));
  journal.deleteValue(entry, u"Gone");
  JournaledKey details = journal.createKey(entry, u"Details\\More", KEY_SET_VALUE);
  payload::writeValue(details, u"Added", win::RegistryValue::fromString(u"a new value"));
  details.close();
  entry.close();
  JournaledKey top = journal.createKey(test.key().get(), u"", KEY_SET_VALUE);
  journal.deleteKey(top, u"Stale");
}

class InstallJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::FilePath old = folder_.file(u"old.txt", "the user's old bytes");
    setTime(old, 0x01CF0E0A12345678ULL);
    ASSERT_TRUE(::SetFileAttributesW(win::wide(old.toString()),
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    test_.putValue(u"Uninstall\\Product", u"Number", REG_DWORD, {7, 0, 0, 0});
    test_.putValue(u"Uninstall\\Product", u"Gone", REG_EXPAND_SZ, utf16Data(u"%TEMP%\\x"));
    test_.putText(u"Stale", u"kept", u"for the undo");
    files_ = contents(folder_.path());
    registry_ = contents(test_);
  }

  TempFolderPath folder_;
  TestRegistryKey test_;
  std::map<std::u16string, std::string> files_;
  std::map<std::u16string, std::string> registry_;
};

TEST_F(InstallJournalTest, UndoPutsEverythingBackAsItWas) {
  InstallJournal journal;
  install(journal, folder_, test_);
  EXPECT_EQ(quil::test::readWholeFile(std::wstring(win::wide((folder_ / u"old.txt").toString()))),
            "replaced");
  EXPECT_EQ(test_.rawValue(u"Uninstall\\Product", u"Number")->first, DWORD{REG_SZ});
  EXPECT_FALSE(test_.exists(u"Stale"));
  // The replaced file's copy lies beside it until the journal ends.
  EXPECT_EQ(folder_.path().listNames().size(), 3u);

  journal.undo();
  EXPECT_EQ(contents(folder_.path()), files_);
  EXPECT_EQ(contents(test_), registry_);
}

TEST_F(InstallJournalTest, CommitKeepsEverythingAndDropsTheCopies) {
  {
    InstallJournal journal;
    install(journal, folder_, test_);
    journal.commit();
    journal.undo();  // nothing left to undo
  }
  EXPECT_EQ(folder_.path().listNames(), (std::vector<std::u16string>{u"old.txt", u"Quillavon"}));
  EXPECT_EQ(quil::test::readWholeFile(std::wstring(win::wide((folder_ / u"old.txt").toString()))),
            "replaced");
  EXPECT_EQ(test_.rawValue(u"Uninstall\\Product\\Details\\More", u"Added")->second,
            utf16Data(u"a new value"));
  EXPECT_FALSE(test_.rawValue(u"Uninstall\\Product", u"Gone"));
  EXPECT_FALSE(test_.exists(u"Stale"));
}

// A file the journal writes twice in a folder it made (the second write without looking first
// would lose the first's undo): the undo, at a mark between the two and then whole, takes each
// back.
TEST_F(InstallJournalTest, FilesWrittenTwiceInAMadeFolderAreTakenBackEach) {
  InstallJournal journal;
  const win::FilePath made = folder_ / u"made\\inner";
  ASSERT_TRUE(journal.createDirectories(made));
  const win::FilePath file(made, u"twice.txt");
  auto write = [&](const char* bytes) {
    win::FileOutput out = journal.createFile(file);
    out.write(reinterpret_cast<const std::uint8_t*>(bytes), 0,
              static_cast<std::int32_t>(std::strlen(bytes)));
    out.close();
  };
  write("first");
  const std::size_t between = journal.mark();
  write("second");
  journal.undo(between);
  EXPECT_EQ(quil::test::readWholeFile(std::wstring(win::wide(file.toString()))), "first");
  write("third");
  journal.undo();
  EXPECT_EQ(contents(folder_.path()), files_);
}

// What is no longer what the journal made stays: a file another program put in the place of
// the journal's, a folder that holds someone's file, a key that holds someone's value.
TEST_F(InstallJournalTest, UndoLeavesWhatIsNoLongerItsOwn) {
  InstallJournal journal;
  ASSERT_TRUE(journal.createDirectories(folder_ / u"made"));
  writeAll(journal.createFile(folder_ / u"made\\ours.txt"), "ours");
  writeAll(journal.createFile(folder_ / u"theirs.txt"), "ours");
  JournaledKey key = journal.createKey(test_.key().get(), u"Made", KEY_SET_VALUE);
  payload::writeValue(key, u"ours", win::RegistryValue::fromDword(1));
  key.close();

  // Another program's file takes the place of the journal's.
  win::FilePath theirs = folder_.file(u"new theirs.txt", "another program's");
  ASSERT_TRUE(::MoveFileExW(win::wide(theirs.toString()),
                            win::wide((folder_ / u"theirs.txt").toString()),
                            MOVEFILE_REPLACE_EXISTING));
  folder_.file(u"made\\mine.txt", "the user's");
  test_.putText(u"Made", u"theirs", u"another program's");
  quil::test::LogRecorder log;
  journal.undo();
  EXPECT_EQ(
      quil::test::readWholeFile(std::wstring(win::wide((folder_ / u"theirs.txt").toString()))),
      "another program's");
  EXPECT_FALSE((folder_ / u"made\\ours.txt").exists());
  EXPECT_TRUE((folder_ / u"made\\mine.txt").exists());
  EXPECT_FALSE(test_.rawValue(u"Made", u"ours"));
  EXPECT_TRUE(test_.rawValue(u"Made", u"theirs"));
  std::vector<std::u16string> warnings;
  for (const auto& record : log.withTag(u"pjou"))
    if (record.level == kLogWarning) warnings.push_back(record.message);
  EXPECT_EQ(warnings, (std::vector<std::u16string>{
                          (std::u16string(msg::rollbackLeavesKeyWithOthersValues) + u"\"Made\""),
                          (std::u16string(msg::rollbackLeavesChangedEntry) + u"\"") +
                              (folder_ / u"theirs.txt").toString() + u"\""}));
}

// A failure raised at the journal's door, before a change is made or just after, is a failure
// of that change; undoing then leaves everything as it was, whichever change it was.
class FailingChange : public Error {
 public:
  FailingChange() : Error(u"failing change") {}
  int typeNumber() const override { return 1900; }
};

std::size_t failing = 0;
bool failAfterMade = false;

void failChosen(std::size_t number, bool made) {
  if (number == failing && made == failAfterMade) throw FailingChange();
}

TEST_F(InstallJournalTest, EveryChangeFailingAtTheDoorIsUndone) {
  setChangeHook(failChosen);
  for (bool after : {false, true}) {
    for (failing = 1;; ++failing) {
      failAfterMade = after;
      bool failed = false;
      {
        InstallJournal journal;
        try {
          install(journal, folder_, test_);
        } catch (const FailingChange&) {
          failed = true;
        }
        if (!failed) {
          journal.commit();
          break;
        }
        journal.undo();
      }
      EXPECT_EQ(contents(folder_.path()), files_) << "change " << failing << " after " << after;
      EXPECT_EQ(contents(test_), registry_) << "change " << failing << " after " << after;
    }
    // Two folders, two files, a value written and one deleted, two keys made, a value written
    // there, a key deleted.
    EXPECT_EQ(failing - 1, 10u);
    // Put back what the last, successful round changed.
    ::DeleteFileW(win::wide((folder_ / u"Quillavon\\Product\\new.dll").toString()));
    ::RemoveDirectoryW(win::wide((folder_ / u"Quillavon\\Product").toString()));
    ::RemoveDirectoryW(win::wide((folder_ / u"Quillavon").toString()));
    ::RegDeleteTreeW(HKEY_CURRENT_USER, win::wide(test_.path(u"Uninstall")));
    SetUp();
  }
  setChangeHook(nullptr);
}

}  // namespace
}  // namespace quil::payload
