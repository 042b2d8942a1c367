// The disabled tests here are not tests: they are the helper programs of the process tests,
// run only when a test starts this program with helperCommandLine.
#include "process_helpers.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "win/wide_text.h"

namespace quil::win::test {
namespace {

// Its own file name as moduleFileName reads it, compared with what Windows reports.
TEST(DISABLED_ProcessHelper, ModuleFileName) {
  wchar_t expected[32768];
  DWORD length = ::GetModuleFileNameW(nullptr, expected, 32768);
  EXPECT_EQ(moduleFileName(), fromWide(expected, length));
}

}  // namespace
}  // namespace quil::win::test
