// What the installer's image carries: the manifest, the icon and the two resources.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "common/harness.h"

namespace quil::test {
namespace {

// Loads the built installer as a data file, so none of its code runs, and looks at what is stored
// inside it through the Win32 resource functions. SetUp opens the module for each test and
// TearDown frees it; in between, resource() turns a type, number and language into the raw bytes,
// or into "<missing>" when there is no such entry. The tests search those bytes for text and parse
// neither the manifest nor the payload.
class InstallerImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring path = environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonSetup.exe";
    module_ = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a failed assertion in SetUp, when module_ is still
    // null.
    if (module_) ::FreeLibrary(module_);
  }
  std::string resource(LPCWSTR type, int id, WORD language) {
    HRSRC found = ::FindResourceExW(module_, type, MAKEINTRESOURCEW(id), language);
    if (found == nullptr) return "<missing>";
    HGLOBAL loaded = ::LoadResource(module_, found);
    // The size is passed explicitly because resource data need not end in a zero and may hold
    // zeros inside.
    return std::string(static_cast<const char*>(::LockResource(loaded)),
                       ::SizeofResource(module_, found));
  }
  HMODULE module_ = nullptr;
};

// Windows 8.1 and later report their own version only to a program that declares them; Windows 11
// has no entry of its own and treats a program that declares Windows 10 as one made for it.
TEST_F(InstallerImageTest, ManifestAsksForInvokerAndCommonControlsSixUpToWindowsTen) {
  std::string manifest = resource(RT_MANIFEST, 1, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
            std::string::npos);
  for (const char* system : {"e2011457-1546-43c5-a5fe-008deee3d3f0",     // Windows Vista
                             "35138b9a-5d96-4fbd-8e2d-a2440225f93a",     // Windows 7
                             "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",     // Windows 8
                             "1f676c76-80e1-4239-95bb-83d0f6d0da78",     // Windows 8.1
                             "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {  // Windows 10 and 11
    EXPECT_NE(manifest.find("<supportedOS Id=\"{" + std::string(system) + "}\"/>"),
              std::string::npos)
        << system;
  }
}

TEST_F(InstallerImageTest, CarriesIconAndBothResourcesLanguageNeutral) {
  EXPECT_NE(::FindResourceExW(module_, RT_GROUP_ICON, MAKEINTRESOURCEW(10000),
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)),
            nullptr);
  // Language 0 is the value MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) gives.
  std::string payload = resource(RT_RCDATA, 10700, 0);
  ASSERT_NE(payload, "<missing>");
  EXPECT_NE(payload.find("QuillavonClient.exe"), std::string::npos);
  EXPECT_NE(resource(RT_RCDATA, 10800, 0), "<missing>");
}

}  // namespace
}  // namespace quil::test
