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
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
  }
}

TEST(LoadLibraryTest, LoadsByNameAndFailsWithTheWindowsCode) {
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

namespace quil::win {
namespace {

std::wstring moduleFolder(HMODULE module) {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring text(path, length);
  return text.substr(0, text.find_last_of(L'\\'));
}

TEST(LoadSystemLibraryTest, TakesTheSystemFolderNotTheProgramFolder) {
  HMODULE riched = loadSystemLibrary(u"Riched20.dll");
  ASSERT_NE(riched, nullptr);
  wchar_t system[MAX_PATH];
  UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(::lstrcmpiW(moduleFolder(riched).c_str(), std::wstring(system, length).c_str()), 0);

  // A library that exists only beside the program is not loaded.
  wchar_t self[MAX_PATH];
  DWORD selfLength = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring planted = std::wstring(self, selfLength);
  planted = planted.substr(0, planted.find_last_of(L'\\')) + L"\\quilplanted.dll";
  ASSERT_TRUE(::CopyFileW((std::wstring(system, length) + L"\\version.dll").c_str(), planted.c_str(), FALSE));
  EXPECT_EQ(loadSystemLibrary(u"quilplanted.dll"), nullptr);
  HMODULE byName = ::LoadLibraryW(L"quilplanted.dll");
  EXPECT_NE(byName, nullptr);  // what a search by name would have taken
  if (byName) ::FreeLibrary(byName);
  ::DeleteFileW(planted.c_str());
}

}  // namespace
}  // namespace quil::win
