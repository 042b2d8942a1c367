// The payload writer and the rollback journal against the real Windows file functions.
#include "payload/payload_writer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/errors.h"
#include "tests/common/scratch_folder.h"
#include "win/scoped_handle.h"
#include "win/wide_text.h"

namespace quil::payload {
namespace {

using payload::InstallJournal;
using test::TempFolder;
using win::FilePath;

constexpr std::int64_t kJanuary2014 = 1389343846000;  // 2014-01-10 08:50:46 UTC

struct Record {
  std::u16string name;
  std::int64_t time;
  std::string contents;
};

archive::PayloadArchive archiveOf(const std::vector<Record>& records) {
  QuilBuffer archive;
  for (const Record& r : records)
    archive::appendEntry(archive, r.name, r.time, Bytes(r.contents.begin(), r.contents.end()));
  return archive::PayloadArchive(std::move(archive));
}

FilePath folderOf(const TempFolder& scratch) {
  return FilePath(win::fromWide(scratch.path().c_str()));
}

std::string contentsOf(const FilePath& file) {
  return test::readWholeFile(std::wstring(win::wide(file.toString())));
}

std::int64_t nowMillis() {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  return static_cast<std::int64_t>(t.QuadPart / 10000) - 11644473600000;
}

// A question that records what it was asked and answers from a list.
struct ScriptedQuestion {
  explicit ScriptedQuestion(std::vector<int> scripted) : answers(std::move(scripted)) {}
  std::vector<int> answers;
  std::vector<std::u16string> asked;
  std::function<void()> beforeAnswer;

  AskQuestion ask() {
    return [this](const settings::Message& message, std::uint32_t type, int silentAnswer) {
      EXPECT_EQ(type, 2u);
      EXPECT_EQ(silentAnswer, 3);
      asked.push_back(message.describe());
      if (beforeAnswer) beforeAnswer();
      int answer = answers.at(asked.size() - 1);
      return answer;
    };
  }
};

AskQuestion neverAsked() {
  return [](const settings::Message& message, std::uint32_t, int) {
    ADD_FAILURE() << "asked " << std::string(message.describe().begin(), message.describe().end());
    return 3;
  };
}

// Holds a file open without any sharing, as a running program may.
win::ScopedHandle holdExclusively(const FilePath& file) {
  win::ScopedHandle handle(::CreateFileW(win::wide(file.toString()), GENERIC_READ | GENERIC_WRITE,
                                         0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_TRUE(handle.valid());
  return handle;
}

TEST(PayloadWriterTest, EmptyArchiveWritesNothing) {
  TempFolder scratch;
  InstallJournal journal;
  payload::archive::PayloadArchive archive = archiveOf({});
  EXPECT_TRUE(writeArchive(folderOf(scratch), archive, journal, neverAsked()));
  EXPECT_TRUE(journal.paths().empty());
  EXPECT_TRUE(folderOf(scratch).listNames().empty());
}

TEST(PayloadWriterTest, FilesTimesAndJournal) {
  TempFolder scratch;
  FilePath folder = folderOf(scratch);
  // An existing file that is newer than the record is replaced all the same.
  FilePath existing(folder, u"QuillavonClient.exe");
  test::writeWholeFile(std::wstring(win::wide(existing.toString())), "a newer and longer launcher");
  ASSERT_TRUE(existing.setLastModified(nowMillis() + 86400000));

  InstallJournal journal;
  payload::archive::PayloadArchive archive =
      archiveOf({{u"kvt-1401100-0-module.xml", kJanuary2014, "<module/>"},
                 {u"kvt-1401100-0-marker.txt", kJanuary2014 + 123, ""},
                 {u"eula.rtf", payload::archive::kNoPayloadTime, "{\\rtf1}"},
                 {u"QuillavonClient.exe", 1408000000000, "MZ"}});
  std::int64_t before = nowMillis();
  ASSERT_TRUE(writeArchive(folder, archive, journal, neverAsked()));
  std::int64_t after = nowMillis();
  EXPECT_TRUE(archive.atEnd());

  EXPECT_EQ(contentsOf(FilePath(folder, u"kvt-1401100-0-module.xml")), "<module/>");
  EXPECT_EQ(FilePath(folder, u"kvt-1401100-0-module.xml").lastModified(), kJanuary2014);
  FilePath marker(folder, u"kvt-1401100-0-marker.txt");
  EXPECT_TRUE(marker.exists());
  EXPECT_EQ(marker.length(), 0);
  EXPECT_EQ(marker.lastModified(), kJanuary2014 + 123);
  std::int64_t written = FilePath(folder, u"eula.rtf").lastModified();
  EXPECT_GE(written, before - 2000);
  EXPECT_LE(written, after + 2000);
  EXPECT_EQ(contentsOf(existing), "MZ");
  EXPECT_EQ(existing.lastModified(), 1408000000000);

  ASSERT_EQ(journal.paths().size(), 4u);
  EXPECT_EQ(journal.paths()[0], FilePath(folder, u"kvt-1401100-0-module.xml"));
  EXPECT_EQ(journal.paths()[3], existing);
}

TEST(PayloadWriterTest, IgnoreSkipsAHeldFileAndGoesOn) {
  TempFolder scratch;
  FilePath folder = folderOf(scratch);
  FilePath held(folder, u"b.dll");
  win::ScopedHandle handle = holdExclusively(held);
  ScriptedQuestion question({5});
  InstallJournal journal;
  payload::archive::PayloadArchive archive =
      archiveOf({{u"a.txt", payload::archive::kNoPayloadTime, "a"},
                 {u"b.dll", payload::archive::kNoPayloadTime, "new"},
                 {u"c.txt", payload::archive::kNoPayloadTime, "c"}});
  EXPECT_TRUE(writeArchive(folder, archive, journal, question.ask()));
  ASSERT_EQ(question.asked.size(), 1u);
  std::u16string asked = question.asked[0];
  EXPECT_EQ(asked.substr(0, 18), u"ErrorWritingFile {");
  EXPECT_NE(asked.find(held.toString() + u",[32] "), std::u16string::npos)
      << std::string(asked.begin(), asked.end());  // ERROR_SHARING_VIOLATION
  handle.reset();
  EXPECT_EQ(contentsOf(held), "");  // as it was before: the failure came at opening
  EXPECT_EQ(contentsOf(FilePath(folder, u"c.txt")), "c");
  // The skipped file is no change of the journal.
  EXPECT_EQ(journal.paths(),
            (std::vector<FilePath>{FilePath(folder, u"a.txt"), FilePath(folder, u"c.txt")}));
}

TEST(PayloadWriterTest, RetryWritesOnceTheCauseIsGone) {
  TempFolder scratch;
  FilePath folder = folderOf(scratch);
  FilePath held(folder, u"b.dll");
  win::ScopedHandle handle = holdExclusively(held);
  ScriptedQuestion question({4, 4});
  question.beforeAnswer = [&] {
    if (question.asked.size() == 2) handle.reset();  // the program holding it ends
  };
  InstallJournal journal;
  payload::archive::PayloadArchive archive = archiveOf(
      {{u"b.dll", kJanuary2014, "new"}, {u"c.txt", payload::archive::kNoPayloadTime, "c"}});
  EXPECT_TRUE(writeArchive(folder, archive, journal, question.ask()));
  EXPECT_EQ(question.asked.size(), 2u);
  EXPECT_EQ(contentsOf(held), "new");
  EXPECT_EQ(held.lastModified(), kJanuary2014);
  EXPECT_EQ(contentsOf(FilePath(folder, u"c.txt")), "c");
  EXPECT_EQ(journal.paths().size(), 2u);
}

TEST(PayloadWriterTest, AbortStopsAtOnce) {
  TempFolder scratch;
  FilePath folder = folderOf(scratch);
  FilePath held(folder, u"b.dll");
  win::ScopedHandle handle = holdExclusively(held);
  std::vector<Record> records = {{u"a.txt", payload::archive::kNoPayloadTime, "a"},
                                 {u"b.dll", payload::archive::kNoPayloadTime, "new"},
                                 {u"c.txt", payload::archive::kNoPayloadTime, "c"}};
  {
    ScriptedQuestion question({3});
    InstallJournal journal;
    payload::archive::PayloadArchive archive = archiveOf(records);
    EXPECT_FALSE(writeArchive(folder, archive, journal, question.ask()));
    EXPECT_FALSE(FilePath(folder, u"c.txt").exists());
    EXPECT_EQ(journal.paths(), std::vector<FilePath>{FilePath(folder, u"a.txt")});
  }
}

// A folder standing where a file must go is somebody's: its write fails with the question, and
// neither Ignore nor the rollback after Abort touches the folder, empty or not.
TEST(PayloadWriterTest, AFolderWhereAFileMustGoFailsThatWriteAndStays) {
  TempFolder scratch;
  FilePath folder = folderOf(scratch);
  FilePath empty(folder, u"kvt-1401100-0-npquillavon.dll");
  FilePath full(folder, u"QuillavonClient.exe");
  ASSERT_TRUE(empty.makeDirectory());
  ASSERT_TRUE(full.makeDirectory());
  ASSERT_TRUE(test::writeWholeFile(std::wstring(win::wide(FilePath(full, u"mine.txt").toString())),
                                   "the user's"));
  std::vector<Record> records = {
      {u"a.txt", payload::archive::kNoPayloadTime, "a"},
      {u"kvt-1401100-0-npquillavon.dll", payload::archive::kNoPayloadTime, "MZ"},
      {u"QuillavonClient.exe", payload::archive::kNoPayloadTime, "MZ"}};
  {
    ScriptedQuestion question({5, 5});
    InstallJournal journal;
    payload::archive::PayloadArchive archive = archiveOf(records);
    EXPECT_TRUE(writeArchive(folder, archive, journal, question.ask()));
    ASSERT_EQ(question.asked.size(), 2u);
    EXPECT_NE(question.asked[0].find(empty.toString() + u",[5] "), std::u16string::npos);
  }
  ScriptedQuestion question({4, 3});  // Retry fails the same way; then Abort
  InstallJournal journal;
  payload::archive::PayloadArchive archive = archiveOf(records);
  EXPECT_FALSE(writeArchive(folder, archive, journal, question.ask()));
  journal.undo();
  EXPECT_FALSE(FilePath(folder, u"a.txt").exists());
  EXPECT_TRUE(empty.isDirectory());
  EXPECT_EQ(contentsOf(FilePath(full, u"mine.txt")), "the user's");
}

TEST(PayloadWriterTest, NameWithFolderPartIsRefused) {
  TempFolder scratch;
  FilePath folder(FilePath(folderOf(scratch)), u"install");
  ASSERT_TRUE(folder.makeDirectory());
  for (std::u16string name : {u"..\\outside.txt", u"sub\\x.txt", u"C:x.txt", u".."}) {
    InstallJournal journal;
    payload::archive::PayloadArchive archive =
        archiveOf({{name, payload::archive::kNoPayloadTime, "x"}});
    EXPECT_THROW(writeArchive(folder, archive, journal, neverAsked()), FormatError);
    EXPECT_TRUE(journal.paths().empty());
  }
  EXPECT_FALSE(FilePath(folderOf(scratch), u"outside.txt").exists());
  EXPECT_TRUE(folder.listNames().empty());
}

TEST(PayloadWriterTest, MalformedArchiveIsAFormatError) {
  TempFolder scratch;
  InstallJournal journal;
  payload::archive::PayloadArchive archive = payload::archive::openArchive(
      Bytes{0, 0, 0, 1, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 'x'});
  EXPECT_THROW(writeArchive(folderOf(scratch), archive, journal, neverAsked()), FormatError);
}

TEST(InstallJournalFoldersTest, CreateDirectoriesRecordsWhatItMadeAndUndoRemovesNewestFirst) {
  TempFolder scratch;
  FilePath base = folderOf(scratch);
  FilePath kept(base, u"kept");
  ASSERT_TRUE(kept.makeDirectory());
  InstallJournal journal;
  FilePath deepest(base, u"kept\\Quillavon\\Product");
  ASSERT_TRUE(journal.createDirectories(deepest));
  ASSERT_EQ(journal.paths().size(), 2u);
  EXPECT_EQ(journal.paths()[0], FilePath(base, u"kept\\Quillavon"));
  EXPECT_EQ(journal.paths()[1], deepest);
  EXPECT_TRUE(journal.createDirectories(deepest));  // exists: nothing new recorded
  EXPECT_EQ(journal.paths().size(), 2u);

  payload::archive::PayloadArchive archive =
      archiveOf({{u"a.txt", payload::archive::kNoPayloadTime, "a"},
                 {u"b.txt", payload::archive::kNoPayloadTime, "b"}});
  ASSERT_TRUE(writeArchive(deepest, archive, journal, neverAsked()));
  journal.undo();
  EXPECT_FALSE(FilePath(base, u"kept\\Quillavon").exists());
  EXPECT_TRUE(kept.isDirectory());  // it existed before

  // A file in the way fails the creation.
  test::writeWholeFile(std::wstring(win::wide(FilePath(base, u"file").toString())), "x");
  InstallJournal blocked;
  EXPECT_FALSE(blocked.createDirectories(FilePath(base, u"file\\sub")));
  EXPECT_TRUE(blocked.paths().empty());
}

}  // namespace
}  // namespace quil::payload
