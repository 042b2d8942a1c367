// The installer's top-level handling, run for real: a malformed settings resource ends the run
// with 3040 and, in a silent run, without any window (a window would keep the process waiting).
#include <gtest/gtest.h>

#include "common/harness.h"
#include "common/scratch_folder.h"

namespace quil::test {
namespace {

std::wstring installer() { return environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonSetup.exe"; }

TEST(TopLevelErrorTest, MalformedSettingsEndSilentRunWith3040) {
  TempFolder folder;
  // (An empty resource cannot be made: UpdateResourceW without data keeps or deletes it.)
  const std::string malformed[] = {std::string(1, '\0'), "\x01\x02", std::string(64, '\xff'),
                                   "<settings>"};
  for (const std::string& bytes : malformed) {
    std::wstring copy = folder.file(L"setup.exe");
    ASSERT_TRUE(copyWithResource(installer(), copy, 10800, bytes));
    auto code = runProcess(L"\"" + copy + L"\" -silent", 60000);
    ASSERT_TRUE(code.has_value()) << "the silent run did not end by itself";
    EXPECT_EQ(*code, 3040u);
  }
}

TEST(TopLevelErrorTest, ExitCodeIsReadInFull) {
  // 3040 does not fit the 8 bits a POSIX status keeps: the harness reads all 32.
  TempFolder folder;
  std::wstring copy = folder.file(L"setup.exe");
  ASSERT_TRUE(copyWithResource(installer(), copy, 10800, "x"));
  auto code = runProcess(L"\"" + copy + L"\" -silent -installonly -logfile:ignored", 60000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 3040u);
  EXPECT_NE(*code & 0xFFu, *code);
}

}  // namespace
}  // namespace quil::test
