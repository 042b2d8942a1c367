// A finished installation is never deleted at the next restart. A removal hands what it could
// not delete (a file that an indexer or a virus scanner holds open for reading and writing,
// a folder still holding it) to Windows for the restart; a reinstallation then writes the new
// version under the same names. When it ends, nothing of the installation it leaves (payload
// and generated files, shortcuts, the folders holding them) may be in Windows' list of what to
// delete or rename at the restart: not from this run, not from the uninstallation before it.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/held_file.h"
#include "common/installation.h"
#include "common/scratch_folder.h"
#include "support/text_codecs.h"
#include "tests/common/printable_text.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

std::vector<std::wstring> pendingAtOrBelow(const std::wstring& folder) {
  std::vector<std::wstring> found;
  for (const std::wstring& path : pendingRestartPaths()) {
    if (isAtOrBelow(path, folder)) found.push_back(path);
  }
  return found;
}

std::string listed(const std::vector<std::wstring>& paths) {
  std::string text;
  for (const std::wstring& path : paths) text += narrow(path) + "\n";
  return text;
}

class RestartDeletionsTest : public ReleaseEnvironmentTest {
 protected:
  void SetUp() override {
    ReleaseEnvironmentTest::SetUp();
    installer_ = installerWithSettings(
        folder_, [](payload::settings::SettingsDocument& s) { s.startMenuShortcuts = true; });
    ASSERT_FALSE(installer_.empty());
  }
  void TearDown() override {
    runCopy(installer_, L"-uninstall -silent -accepteulaalways");
    ReleaseEnvironmentTest::TearDown();
    forgetPendingRestartPaths(other_.path());
  }

  TempFolder folder_;
  TempFolder other_;
  std::wstring installer_;
};

TEST_F(RestartDeletionsTest, AReinstallationLeavesNothingOfItsInstallationForTheRestart) {
  // Another program's deletion at the restart, which must stay.
  std::wstring unrelated = other_.file(L"old-download.tmp");
  ASSERT_TRUE(writeWholeFile(unrelated, "x"));
  ASSERT_TRUE(::MoveFileExW(unrelated.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));

  const std::wstring source = environmentPath(L"QUIL_SOURCE") + L"\\content\\payload\\";
  const std::wstring heldNames[] = {L"kvt-1401100-0-libQuillavonClient.dll", L"QuillavonClient.exe",
                                    L"eula.rtf"};
  // The files stay held through the reinstallation, or are let go before it.
  for (bool heldThrough : {false, true}) {
    SCOPED_TRACE(heldThrough ? "held through the reinstallation"
                             : "let go before the reinstallation");
    ASSERT_EQ(runCopy(installer_, L"-silent -accepteulaalways -installonly"), 3010u);
    std::vector<std::unique_ptr<HeldFile>> held;
    for (const std::wstring& name : heldNames) {
      held.push_back(std::make_unique<HeldFile>(installed(name)));
      ASSERT_TRUE(held.back()->held()) << narrow(name);
    }
    held.push_back(std::make_unique<HeldFile>(startMenuFolder() + L"\\License.lnk"));
    ASSERT_TRUE(held.back()->held());

    // The uninstallation can neither delete nor move them: it leaves their own paths and the
    // folders holding them for the restart, each folder once.
    ASSERT_EQ(runCopy(installer_, L"-uninstall -silent -accepteulaalways"), 3010u);
    std::vector<std::wstring> pending = pendingAtOrBelow(installDir());
    for (const std::wstring& name : heldNames) {
      EXPECT_NE(std::find(pending.begin(), pending.end(), installed(name)), pending.end())
          << listed(pending);
    }
    std::vector<std::wstring> links = pendingAtOrBelow(startMenuFolder());
    EXPECT_EQ(std::count(links.begin(), links.end(), startMenuFolder()), 1) << listed(links);

    if (!heldThrough) held.clear();
    ASSERT_EQ(runCopy(installer_, L"-silent -accepteulaalways -installonly"), 3010u);
    EXPECT_EQ(listed(pendingAtOrBelow(installDir())), "");
    EXPECT_EQ(listed(pendingAtOrBelow(startMenuFolder())), "");
    std::vector<std::wstring> above = pendingRestartPaths();
    for (const std::wstring& path : above) {
      EXPECT_FALSE(isAtOrBelow(installDir(), path))
          << "a folder holding the installation: " << narrow(path);
    }
    std::vector<std::wstring> all = pendingRestartPaths();
    EXPECT_NE(std::find(all.begin(), all.end(), unrelated), all.end())
        << "another program's entry went";

    // The new version is in place under the held names.
    EXPECT_EQ(readWholeFile(installed(L"kvt-1401100-0-libQuillavonClient.dll")),
              readWholeFile(source + L"kvt-1401100-0-libQuillavonClient.dll"));
    EXPECT_EQ(readWholeFile(launcher()),
              readWholeFile(environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonClient.exe"));
    EXPECT_TRUE(exists(startMenuFolder() + L"\\License.lnk"));
    held.clear();
    stopClients();
  }
}

}  // namespace
}  // namespace quil::test
