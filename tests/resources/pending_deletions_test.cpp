// What a run leaves for the restart spares the paths of the installation it leaves: this run's
// entries for them are not handed over, an earlier run's are withdrawn, and other programs'
// entries stay as they were.
#include "resources/pending_deletions.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "common/log_recorder.h"
#include "common/scratch_folder.h"
#include "resources/removal.h"
#include "win/install_journal.h"
#include "win/pending_renames.h"
#include "win/wide_text.h"

namespace quil::resources {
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
  // Nothing of the test is left for the next start of Wine.
  void TearDown() override {
    std::vector<PendingRename> all = win::readPendingRenames(), others;
    for (const PendingRename& rename : all) {
      if (!FilePath(pendingRenamePath(rename.source)).isInside(base())) others.push_back(rename);
    }
    if (others.size() != all.size()) win::writePendingRenames(others);
  }

  test::TempFolder scratch_;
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

  win::InstallJournal journal;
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
  win::InstallJournal journal;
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
  EXPECT_EQ(warnings[0].message, u"{%]jnA");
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

}  // namespace
}  // namespace quil::resources
