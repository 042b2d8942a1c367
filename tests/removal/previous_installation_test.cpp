// Which folder a removal empties, and how far, for what a product record names.
#include "removal/previous_installation.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "support/text_codecs.h"
#include "tests/common/scratch_folder.h"
#include "tests/common/wine.h"
#include "win/final_path.h"
#include "win/wide_text.h"

namespace quil::removal {
namespace {

using win::FilePath;

class PreviousInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(own_.makeDirectories());
    ASSERT_TRUE(elsewhere_.makeDirectories());
    ASSERT_TRUE(low_.makeDirectories());
    ASSERT_TRUE(unproven_.makeDirectories());
    for (const FilePath& folder : {own_, elsewhere_, low_}) describe(folder);
    ASSERT_TRUE(test::writeWholeFile(wideOf(FilePath(unproven_, u"QuillavonClient.exe")), "MZ"));
    places_.defaultDirectory = own_;
    places_.ownDirectory = own_;
    places_.protectedModeDirectory = [this]() -> std::optional<FilePath> {
      ++lowLookUps_;
      return low_;
    };
  }
  static std::wstring wideOf(const FilePath& path) {
    return std::wstring(win::wide(path.toString()));
  }
  static void describe(const FilePath& folder) {
    ASSERT_TRUE(test::writeWholeFile(wideOf(FilePath(folder, u"kvt-1401100-0-module.xml")),
                                     "<module name='kvt'/>"));
  }
  std::optional<PreviousInstallation> recorded(const FilePath& folder) const {
    return recordedInstallation(folder, places_, {u"kvt"}, protectedFolders_);
  }

  test::TempFolder scratch_;
  FilePath base_{win::fromWide(scratch_.path().c_str())};
  FilePath own_{base_, u"Roaming\\Quillavon\\Quillavon Streaming Services"};
  FilePath elsewhere_{base_, u"Elsewhere"};
  FilePath low_{base_, u"LocalLow"};
  FilePath unproven_{base_, u"Other Program"};
  // The protected-mode folder is one of the user's.
  ProtectedFolders protectedFolders_{std::vector<FilePath>{low_}};
  InstallationPlaces places_;
  int lowLookUps_ = 0;
};

// The product's own folder, however the record spells it, is removed as the product's alone,
// in the spelling of the run.
TEST_F(PreviousInstallationTest, TheOwnFolderUnderAnySpelling) {
  std::vector<std::pair<const char*, FilePath>> spellings{
      {"as made", own_},
      {"with a trailing dot", FilePath(own_.toString() + u".")},
      {"with a trailing space", FilePath(own_.toString() + u" ")},
      {R"(through \\?\)", FilePath(u"\\\\?\\" + own_.toString())},
      {"in capitals", FilePath(win::lowerCase(own_.toString()))},
  };
  if (auto alias = test::throughRootDrive(wideOf(own_)))
    spellings.emplace_back("through another drive", FilePath(win::fromWide(alias->c_str())));
  wchar_t shortName[MAX_PATH];
  if (::GetShortPathNameW(win::wide(own_.toString()), shortName, MAX_PATH))
    spellings.emplace_back("by its short name", FilePath(win::fromWide(shortName)));
  for (const auto& [how, spelt] : spellings) {
    SCOPED_TRACE(how);
    std::optional<PreviousInstallation> installation = recorded(spelt);
    ASSERT_TRUE(installation);
    EXPECT_EQ(installation->directory.toString(), own_.toString());
    EXPECT_TRUE(installation->exclusive);
  }
  std::optional<PreviousInstallation> fallback = defaultInstallation(places_, protectedFolders_);
  ASSERT_TRUE(fallback);
  EXPECT_TRUE(fallback->exclusive);
}

// Another folder only with the proof, and then as a folder that may be shared, by its final path;
// without the proof none, whatever it holds.
TEST_F(PreviousInstallationTest, AnotherFolderOnlyWithTheProof) {
  std::optional<PreviousInstallation> installation =
      recorded(FilePath(u"\\\\?\\" + elsewhere_.toString()));
  ASSERT_TRUE(installation);
  EXPECT_FALSE(installation->exclusive);
  if (std::optional<std::u16string> final = win::finalPathOf(elsewhere_)) {
    EXPECT_EQ(installation->directory.toString(), *final);
  }

  EXPECT_FALSE(recorded(unproven_));
  EXPECT_FALSE(recorded(FilePath(base_, u"missing")));
  EXPECT_FALSE(recorded(FilePath(u"Elsewhere")));
  EXPECT_FALSE(recordedInstallation(elsewhere_, places_, {}, protectedFolders_))
      << "a payload without a module proves no folder";

  // The protected-mode folder is the user's, and yet an installation by its proof; shared.
  std::optional<PreviousInstallation> low = recorded(FilePath(low_.toString() + u"."));
  ASSERT_TRUE(low);
  EXPECT_FALSE(low->exclusive);
  ProtectedFolders documents{std::vector<FilePath>{elsewhere_}};
  EXPECT_FALSE(recordedInstallation(elsewhere_, places_, {u"kvt"}, documents));
}

// The own folder that is a link, or that a run in protected mode names the same folder as, is
// no folder of the product's alone.
TEST_F(PreviousInstallationTest, TheOwnFolderAsALinkOrAsTheProtectedModeFolder) {
  places_.protectedModeDirectory = [this]() -> std::optional<FilePath> { return own_; };
  std::optional<PreviousInstallation> same = defaultInstallation(places_, protectedFolders_);
  ASSERT_TRUE(same);
  EXPECT_FALSE(same->exclusive);

  FilePath linked(base_, u"Linked");
  if (!test::makeUnixLink(wideOf(linked), wideOf(elsewhere_))) GTEST_SKIP() << "no links here";
  places_.defaultDirectory = linked;
  places_.ownDirectory = linked;
  std::optional<PreviousInstallation> link = defaultInstallation(places_, protectedFolders_);
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->exclusive);
  EXPECT_TRUE(test::removeUnixLink(wideOf(linked)));
}

// A folder that does not exist costs no look-up of the protected-mode folder.
TEST_F(PreviousInstallationTest, NothingThereLooksUpNothing) {
  places_.defaultDirectory = FilePath(base_, u"fresh");
  places_.ownDirectory = places_.defaultDirectory;
  EXPECT_TRUE(defaultInstallation(places_, protectedFolders_));
  EXPECT_FALSE(recorded(FilePath(base_, u"gone")));
  EXPECT_EQ(lowLookUps_, 0);
}

}  // namespace
}  // namespace quil::removal
