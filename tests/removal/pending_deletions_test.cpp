// What a run leaves for the restart spares the paths of the installation it leaves: this run's
// entries for them are not handed over, an earlier run's are withdrawn, and other programs'
// entries stay as they were.
#include "removal/pending_deletions.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "payload/install_journal.h"
#include "removal/removal.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/common/log_recorder.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/wine.h"
#include "win/pending_renames.h"
#include "win/wide_text.h"

namespace quil::removal {
namespace {

using win::FilePath;

class PendingDeletionsTest : public ::testing::Test {
 protected:
  FilePath base() const { return FilePath(win::fromWide(scratch_.path().c_str())); }
  FilePath in(std::u16string_view name) const { return FilePath(base(), name); }
  void make(const FilePath& file) {
    ASSERT_TRUE(FilePath(*file.parent()).makeDirectories());
    ASSERT_TRUE(test::writeWholeFile(std::wstring(win::wide(file.toString())), "x"));
  }
  // The sources and targets of the entries that concern the scratch folder.
  std::vector<std::u16string> pendingHere() const {
    std::vector<std::u16string> found;
    for (const PendingRename& rename : win::readPendingRenames()) {
      std::u16string source = pendingRenamePath(rename.source);
      if (FilePath(source).isInside(base()))
        found.push_back(source + u" > " + pendingRenamePath(rename.target));
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // Nothing of the test is left for the next start of Wine, in either spelling.
  void TearDown() override {
    std::vector<PendingRename> all = win::readPendingRenames(), others;
    for (const PendingRename& rename : all) {
      FilePath source(pendingRenamePath(rename.source));
      if (!source.isInside(base()) && !(otherSpelling_ && source.isInside(*otherSpelling_)))
        others.push_back(rename);
    }
    if (others.size() != all.size()) win::writePendingRenames(others);
  }

  test::TempFolder scratch_;
  std::optional<FilePath> otherSpelling_;
};

TEST_F(PendingDeletionsTest, AnEarlierRunsEntriesForKeptPathsAreWithdrawn) {
  FilePath installation = in(u"Quillavon\\Product");
  FilePath library(installation, u"lib.dll"), stray(installation, u"qui12.tmp");
  FilePath other = in(u"other.tmp"), incoming = in(u"incoming.dll");
  for (const FilePath& file : {library, stray, other, incoming}) make(file);
  auto schedule = [](const FilePath& from, const std::optional<FilePath>& to, DWORD flags) {
    ASSERT_TRUE(::MoveFileExW(win::wide(from.toString()), to ? win::wide(to->toString()) : nullptr,
                              flags | MOVEFILE_DELAY_UNTIL_REBOOT));
  };
  schedule(library, std::nullopt, 0);       // the new version's file
  schedule(installation, std::nullopt, 0);  // the folder holding it
  schedule(*installation.parent(), std::nullopt, 0);
  schedule(incoming, library, MOVEFILE_REPLACE_EXISTING);  // would replace it
  schedule(stray, std::nullopt, 0);  // a copy moved aside: not the installation's
  schedule(other, std::nullopt, 0);  // another program's
  ASSERT_EQ(pendingHere().size(), 6u);

  withdrawPendingDeletions({library});
  EXPECT_EQ(pendingHere(),
            (std::vector<std::u16string>{stray.toString() + u" > ", other.toString() + u" > "}));
  withdrawPendingDeletions({});  // nothing kept: nothing withdrawn
  EXPECT_EQ(pendingHere().size(), 2u);
}

TEST_F(PendingDeletionsTest, ThisRunsEntriesForKeptPathsAreNotHandedOver) {
  FilePath installation = in(u"Product");
  FilePath held(installation, u"held.dll"), moved = in(u"qui1.tmp");
  make(held);
  make(moved);
  DeferredDeletions deferred;
  deferred.entries = {u"f" + held.toString(), u"f" + moved.toString(),
                      u"d" + installation.toString()};
  scheduleDeferred(deferred, {held, FilePath(installation, u"eula.rtf")});
  EXPECT_EQ(pendingHere(), std::vector<std::u16string>{moved.toString() + u" > "});
  EXPECT_TRUE(touchesKept(base(), {held}));
  EXPECT_FALSE(touchesKept(in(u"Prod"), {held}));
}

// Through an installation's journal, the hand-over and the withdrawal are changes that its undo
// takes back: the list is as it was, byte for byte, other programs' entries included.
TEST_F(PendingDeletionsTest, HandOverAndWithdrawalThroughAJournalAreUndoneExactly) {
  FilePath installation = in(u"Product");
  FilePath library(installation, u"lib.dll"), moved = in(u"qui2.tmp"), other = in(u"other.tmp");
  for (const FilePath& file : {library, moved, other}) make(file);
  ASSERT_TRUE(::MoveFileExW(win::wide(other.toString()), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  ASSERT_TRUE(::MoveFileExW(win::wide(library.toString()), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  const std::optional<win::RegistryValue> before = win::readPendingRenameValue();

  payload::InstallJournal journal;
  DeferredDeletions deferred;
  deferred.entries = {u"f" + moved.toString()};
  scheduleDeferred(deferred, {library}, &journal);
  withdrawPendingDeletions({library}, &journal);
  EXPECT_EQ(pendingHere(),
            (std::vector<std::u16string>{other.toString() + u" > ", moved.toString() + u" > "}));
  journal.undo();
  EXPECT_EQ(win::readPendingRenameValue(), before);

  // Kept by a commit.
  scheduleDeferred(deferred, {}, &journal);
  journal.commit();
  journal.undo();
  EXPECT_EQ(pendingHere().size(), 3u);
}

// What another program wrote into the list after the journal's change is never overwritten by
// the undo: the list stays as it is, with a WARNING.
TEST_F(PendingDeletionsTest, AListAnotherProgramChangedSinceIsLeftByTheUndo) {
  FilePath moved = in(u"qui3.tmp"), other = in(u"other.tmp");
  make(moved);
  make(other);
  payload::InstallJournal journal;
  DeferredDeletions deferred;
  deferred.entries = {u"f" + moved.toString()};
  scheduleDeferred(deferred, {}, &journal);
  ASSERT_TRUE(::MoveFileExW(win::wide(other.toString()), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  const std::optional<win::RegistryValue> changed = win::readPendingRenameValue();
  test::LogRecorder log;
  journal.undo();
  EXPECT_EQ(win::readPendingRenameValue(), changed);
  std::vector<test::RecordedLog> warnings = log.withTag(u"pjou");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, msg::rollbackLeavesChangedRestartList);
  EXPECT_EQ(warnings[0].level, kLogWarning);
}

// A folder of every language's shortcuts that cannot be removed is left for the restart once.
TEST_F(PendingDeletionsTest, APathIsLeftForTheRestartOnce) {
  FilePath folder = in(u"Start Menu Folder");
  make(FilePath(folder, u"held.lnk"));
  DeferredDeletions deferred;
  for (int language = 0; language < 15; ++language) EXPECT_FALSE(removeFolder(deferred, folder));
  EXPECT_EQ(deferred.entries, std::vector<std::u16string>{u"d" + folder.fullPath()});
}

// An earlier run that spelt the installation another way (the Z: drive Wine maps the same folder
// to, "\\?\\", a short name) left its deletions in that spelling: they are the installation's
// all the same. What lies beside the kept paths in the installation stays pending.
TEST_F(PendingDeletionsTest, EntriesInOtherSpellingsOfKeptPathsAreWithdrawn) {
  FilePath installation = in(u"Quillavon Streaming Services");
  FilePath launcher(installation, u"QuillavonClient.exe"), library(installation, u"library.dll");
  FilePath stray(installation, u"qui1.tmp"), other = in(u"other.tmp");
  for (const FilePath& file : {launcher, library, stray, other}) make(file);
  std::optional<std::wstring> alias =
      test::throughRootDrive(std::wstring(win::wide(base().toString())));
  if (!alias) GTEST_SKIP() << "no second spelling of the folder outside Wine";
  FilePath otherDrive(win::fromWide(alias->c_str()));
  otherSpelling_ = otherDrive;
  auto scheduleAs = [](const std::u16string& spelt) {
    ASSERT_TRUE(::MoveFileExW(win::wide(spelt), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        << encodeUtf8String(spelt);
  };
  scheduleAs(FilePath(FilePath(otherDrive, u"Quillavon Streaming Services"), u"QuillavonClient.exe")
                 .toString());
  scheduleAs(u"\\\\?\\" + library.toString());
  wchar_t shortName[MAX_PATH];
  DWORD length = ::GetShortPathNameW(win::wide(installation.toString()), shortName, MAX_PATH);
  ASSERT_GT(length, 0u);
  scheduleAs(win::fromWide(shortName));  // the folder, by its short name
  scheduleAs(
      FilePath(FilePath(otherDrive, u"Quillavon Streaming Services"), u"qui1.tmp").toString());
  scheduleAs(other.toString());

  test::LogRecorder log;
  withdrawPendingDeletions({launcher, library, installation});
  std::vector<std::u16string> left;
  for (const PendingRename& rename : win::readPendingRenames()) {
    std::u16string path = pendingRenamePath(rename.source);
    std::optional<win::FileIdentity> identity = win::fileIdentity(FilePath(path));
    if (identity &&
        (identity == win::fileIdentity(stray) || identity == win::fileIdentity(other) ||
         identity == win::fileIdentity(launcher) || identity == win::fileIdentity(library) ||
         identity == win::fileIdentity(installation))) {
      left.emplace_back(FilePath(path).name());
    }
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::u16string>{u"other.tmp", u"qui1.tmp"}));
  std::size_t withdrawn = 0;
  for (const auto& r : log.records())
    withdrawn += r.message.substr(0, 6) == msg::withdrewEarlierRestartEntry;
  EXPECT_EQ(withdrawn, 3u);
}

// Other programs' entries keep their exact bytes (odd forms included), and the value keeps its
// type; only the installation's pairs go.
TEST_F(PendingDeletionsTest, OtherProgramsEntriesKeepTheirBytes) {
  FilePath library = in(u"Product\\library.dll");
  make(library);
  std::optional<win::RegistryValue> before = win::readPendingRenameValue();
  auto units = [](std::u16string_view text) {
    Bytes bytes;
    for (char16_t unit : text) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
  };
  const std::u16string ours = u"\\??\\" + library.toString();
  // Another program's entries as Windows keeps them and as some programs write them.
  const std::u16string first = u"\\??\\D:\\Other\\update.new";
  const std::u16string firstTarget = u"!\\??\\D:\\Other\\update.exe";
  const std::u16string second = u"\\??\\UNC\\server\\share\\Old Folder \\x.tmp";
  Bytes value;
  auto append = [&](const std::u16string& text) {
    Bytes bytes = units(text);
    value.insert(value.end(), bytes.begin(), bytes.end());
    value.push_back(0);
    value.push_back(0);
  };
  Bytes expected;
  append(first);
  append(firstTarget);
  expected = value;
  append(ours);
  append(u"");
  Bytes afterOurs = value;
  append(second);
  append(u"");
  append(u"");
  Bytes tail(value.begin() + static_cast<std::ptrdiff_t>(afterOurs.size()), value.end());
  expected.insert(expected.end(), tail.begin(), tail.end());
  win::restorePendingRenameValue(win::RegistryValue{.type = REG_MULTI_SZ, .data = value});

  withdrawPendingDeletions({library});
  std::optional<win::RegistryValue> after = win::readPendingRenameValue();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->data, expected);
  EXPECT_EQ(after->type, static_cast<std::uint32_t>(REG_MULTI_SZ));
  win::restorePendingRenameValue(before);
}

// Another program changes the list between the reading and the writing: its change is not lost,
// and the withdrawal is done on the changed list. A program that keeps changing it leaves the
// entry pending, reported at WARNING.
TEST_F(PendingDeletionsTest, AChangeBetweenReadingAndWritingIsNeverLost) {
  FilePath library = in(u"Product\\library.dll");
  FilePath meanwhile = in(u"meanwhile.tmp"), again = in(u"again.tmp");
  for (const FilePath& file : {library, meanwhile, again}) make(file);
  auto schedule = [](const FilePath& file) {
    ASSERT_TRUE(::MoveFileExW(win::wide(file.toString()), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  };
  schedule(library);
  int writes = 0;
  withdrawPendingDeletions({library}, nullptr, [&] {
    if (writes++ == 0) schedule(meanwhile);
  });
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(pendingHere(), std::vector<std::u16string>{meanwhile.toString() + u" > "});

  schedule(library);
  test::LogRecorder log;
  int changes = 0;
  withdrawPendingDeletions({library}, nullptr, [&] {
    // A different change each time.
    FilePath next = in(u"change" + std::u16string(1, static_cast<char16_t>(u'a' + changes++)));
    make(next);
    schedule(next);
  });
  std::vector<std::u16string> pending = pendingHere();
  EXPECT_NE(std::find(pending.begin(), pending.end(), library.toString() + u" > "), pending.end());
  EXPECT_EQ(pending.size(), 2u + static_cast<std::size_t>(changes));
  bool warned = false;
  for (const auto& r : log.records())
    warned = warned || (r.message == msg::earlierRestartEntryNotWithdrawnListKeptChanging +
                                         inQuotes(library.toString()) &&
                        r.level == kLogWarning);
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace quil::removal
