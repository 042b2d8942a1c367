// A client that hangs while an installation replaces it is ended by the installer when it runs a
// program of the installation, whichever spelling of the installation folder started it: under
// Wine the folders of drive C: are also reached through the Z: drive (the Linux root), as on
// Windows through a subst drive or a mapped share.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "common/harness.h"
#include "common/installation.h"
#include "common/scratch_folder.h"
#include "common/wine.h"

namespace quil::test {
namespace {

bool mutexExists(const std::wstring& name) {
  HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, name.c_str());
  if (mutex == nullptr) return false;
  ::CloseHandle(mutex);
  return true;
}

class ClientStopTest : public ::testing::Test {
 protected:
  void SetUp() override { removeInstallation(); }
  void TearDown() override { removeInstallation(); }
};

TEST_F(ClientStopTest, AHungClientStartedThroughAnotherSpellingOfTheFolderIsEnded) {
  const std::wstring arguments = L"\"" + installer() + L"\" -silent -accepteulaalways -installonly";
  ASSERT_EQ(runProcess(arguments, 120000), 3010u);
  std::wstring program = installDir() + L"\\quil-hung-client.exe";
  ASSERT_TRUE(::CopyFileW((environmentPath(L"QUIL_TEST_BIN") + L"\\quil-hung-client.exe").c_str(),
                          program.c_str(), FALSE));
  std::optional<std::wstring> otherSpelling = throughRootDrive(program);
  ASSERT_TRUE(otherSpelling) << "no Z: drive";
  ASSERT_NE(otherSpelling->substr(0, 2), program.substr(0, 2));

  StartedProcess hung(L"\"" + *otherSpelling + L"\"");
  ASSERT_TRUE(hung.started());
  for (int i = 0; i < 200 && !mutexExists(L"QuillavonClientPid" + std::to_wstring(hung.id()));
       ++i) {
    ::Sleep(50);
  }
  ASSERT_TRUE(mutexExists(L"QuillavonClientPid" + std::to_wstring(hung.id())));

  // The installer asks for 11 s, then ends what carries the client's process mutex (exit 0).
  EXPECT_EQ(runProcess(arguments, 120000), 3010u);
  EXPECT_EQ(hung.exitCode(10000), 0u) << "the hung client was left running";
  EXPECT_FALSE(mutexExists(L"QuillavonClientRunning"));
  EXPECT_NE(readWholeFile(installDir() + L"\\QuillavonClient.exe"), "");
}

}  // namespace
}  // namespace quil::test
