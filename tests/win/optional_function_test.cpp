/*
 * Covers looking up system functions that may be absent and loading libraries by name. The two
 * report failure differently: optionalFunction returns null and sets the last error, so a caller
 * can fall back, while loadLibrary throws with the Windows code.
 */
#include "win/optional_function.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace quil::win {
namespace {

TEST(OptionalFunctionTest, PresentFunctionsAreFoundAndTheSameAddressComesBack) {
  FARPROC first = optionalFunction("Kernel32.dll", "GetNativeSystemInfo");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(optionalFunction("Kernel32.dll", "GetNativeSystemInfo"), first);
  EXPECT_EQ(first, ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetNativeSystemInfo"));
  using IsWow64ProcessFunction = BOOL WINAPI(HANDLE, PBOOL);
  // The template form returns a pointer of the given function type, so it can be called without a
  // cast.
  auto* isWow64 = optionalFunction<IsWow64ProcessFunction>("Kernel32.dll", "IsWow64Process");
  ASSERT_NE(isWow64, nullptr);
  BOOL wow64 = TRUE;
  EXPECT_TRUE(isWow64(::GetCurrentProcess(), &wow64));
}

TEST(OptionalFunctionTest, MissingFunctionsAndLibrariesGiveNullWithCallNotImplemented) {
  const struct {
    const char* library;
    const char* function;
  } cases[] = {
      {"Kernel32.dll", "NoSuchFunctionAnywhere"},
      {"quil-no-such-library.dll", "Anything"},
      {"quil-no-such-library.dll", "Anything"},  // the failed load is remembered
  };
  for (const auto& c : cases) {
    ::SetLastError(0);
    EXPECT_EQ(optionalFunction(c.library, c.function), nullptr) << c.library << " " << c.function;
    // The last error is set to 0 before each lookup, so this code must come from that lookup,
    // including the repeated one.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  }
}

TEST(LoadLibraryTest, LoadsByNameAndFailsWithTheWindowsCode) {
  // No name gives null and does not throw.
  EXPECT_EQ(loadLibrary(std::nullopt), nullptr);
  EXPECT_EQ(loadLibrary(u"kernel32.dll"), ::GetModuleHandleW(L"kernel32.dll"));
  try {
    loadLibrary(u"quil-no-such-library.dll");
    FAIL() << "no error for a missing library";
  } catch (const WindowsIoError& e) {
    EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ERROR_MOD_NOT_FOUND));
  }
}

}  // namespace
}  // namespace quil::win
