// GetTickCount64 supplied in place of kernel32's import: the 32-bit count carried into 64 bits,
// and Windows' own function behind the import where it exists.
#include "win/tick_count_64.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace quil::win {
namespace {

TEST(TickCount64Test, CarriesThe32BitCountOverItsWraps) {
  struct Case {
    std::uint64_t last;
    std::uint32_t now;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {0, 5, 5},
      {5, 5, 5},
      {0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF},
      {0xFFFFFFF0, 0x10, 0x100000010},                       // the first wrap
      {0x100000010, 0x20, 0x100000020},                      // after it
      {0x2FFFFFFFF, 0, 0x300000000},                         // the third
      {0x7FFFFFFFF0000000, 0x0FFFFFFF, 0x800000000FFFFFFF},  // into the top bit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(carryTickCount(c.last, c.now), c.expected) << std::hex << c.last << " " << c.now;
  }
}

// This test program links the replacement like the shipped ones: its import of GetTickCount64
// is the replacement, which answers with Windows' count.
TEST(TickCount64Test, TheImportIsTheReplacementAndAnswersWithWindowsCount) {
  using Function = ULONGLONG WINAPI();
  auto* windows = reinterpret_cast<Function*>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  ASSERT_NE(windows, nullptr);
  Function* imported = &::GetTickCount64;
  EXPECT_NE(imported, windows);
  ULONGLONG before = windows();
  ULONGLONG answer = imported();
  ULONGLONG after = windows();
  EXPECT_LE(before, answer);
  EXPECT_LE(answer, after);
}

}  // namespace
}  // namespace quil::win
