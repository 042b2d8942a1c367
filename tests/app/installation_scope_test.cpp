// The scope of one installation: without a commit it takes every change back and then hands
// everything the removal left to Windows for the restart (what is gone by then, as the folder
// the undo took, needs no deletion and gets no entry); a commit keeps the changes, hands over
// what the installation does not use and withdraws what an earlier run left pending for it; a
// failure in the commit itself still takes everything back.
#include "app/installation_scope.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "common/installation.h"
#include "common/scratch_folder.h"
#include "support/errors.h"
#include "win/wide_text.h"

namespace quil::app {
namespace {

using win::FilePath;

class InstallationScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::writeWholeFile(std::wstring(win::wide(moved_.toString())), "moved aside"));
    // An earlier run's deletion of a file the installation writes, in a folder it makes.
    ASSERT_TRUE(folder_.makeDirectory());
    ASSERT_TRUE(test::writeWholeFile(std::wstring(win::wide(file_.toString())), "earlier"));
    ASSERT_TRUE(::MoveFileExW(win::wide(file_.toString()), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
    ASSERT_TRUE(::DeleteFileW(win::wide(file_.toString())));
    ASSERT_TRUE(::RemoveDirectoryW(win::wide(folder_.toString())));
    // A folder the removal could not empty, which still holds a file at the hand-over.
    ASSERT_TRUE(leftover_.makeDirectory());
    ASSERT_TRUE(test::writeWholeFile(std::wstring(win::wide(FilePath(leftover_, u"x").toString())),
                                     "held"));
    deferred_.entries = {u"f" + moved_.toString(), u"d" + folder_.toString(),
                         u"d" + leftover_.toString()};
  }
  void TearDown() override { test::forgetPendingRestartPaths(scratch_.path()); }
  FilePath base() const { return FilePath(win::fromWide(scratch_.path().c_str())); }
  // The paths of the scratch folder in the list for the restart, sorted.
  std::vector<std::u16string> pendingHere() const {
    std::vector<std::u16string> found;
    for (const std::wstring& path : test::pendingRestartPaths()) {
      if (test::isAtOrBelow(path, scratch_.path())) found.push_back(win::fromWide(path.c_str()));
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  void install(InstallationScope& scope) {
    ASSERT_TRUE(scope.journal().createDirectories(folder_));
    win::FileOutput out = scope.journal().createFile(file_);
    out.write(Bytes{'n', 'e', 'w'});
    out.close();
  }

  test::TempFolder scratch_;
  FilePath folder_{base(), u"Product"};
  FilePath file_{folder_, u"lib.dll"};
  FilePath moved_{base(), u"qui1.tmp"};
  FilePath leftover_{base(), u"Leftover"};
  removal::DeferredDeletions deferred_;
};

TEST_F(InstallationScopeTest, WithoutACommitEverythingIsTakenBackAndAllIsHandedOver) {
  {
    InstallationScope scope(deferred_);
    install(scope);
  }
  EXPECT_FALSE(folder_.exists());
  EXPECT_EQ(pendingHere(), (std::vector<std::u16string>{leftover_.toString(), file_.toString(),
                                                        moved_.toString()}));
}

TEST_F(InstallationScopeTest, ACommitKeepsTheInstallationAndWhatItUsesIsNotPending) {
  {
    InstallationScope scope(deferred_);
    install(scope);
    scope.commit({folder_});
  }
  EXPECT_EQ(test::readWholeFile(std::wstring(win::wide(file_.toString()))), "new");
  EXPECT_EQ(pendingHere(), (std::vector<std::u16string>{leftover_.toString(), moved_.toString()}));
}

class FailingChange : public Error {
 public:
  FailingChange() : Error(u"failing change") {}
  int typeNumber() const override { return 1900; }
};

TEST_F(InstallationScopeTest, AFailureInTheCommitTakesEverythingBack) {
  // The folder, the file, the hand-over of the moved file and of the leftover folder, then the
  // withdrawal fails once made.
  payload::setChangeHook([](std::size_t number, bool made) {
    if (number == 5 && made) throw FailingChange();
  });
  try {
    InstallationScope scope(deferred_);
    install(scope);
    scope.commit({folder_});
    ADD_FAILURE() << "the commit went through";
  } catch (const FailingChange&) {
  }
  payload::setChangeHook(nullptr);
  EXPECT_FALSE(folder_.exists());
  EXPECT_EQ(pendingHere(), (std::vector<std::u16string>{leftover_.toString(), file_.toString(),
                                                        moved_.toString()}));
}

}  // namespace
}  // namespace quil::app
