// The two resources as the build put them into QuillavonSetup.exe, read with the installer's
// loader and readers.
#include "payload/settings/settings_resource.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "payload/archive/payload_archive.h"
#include "payload/resource_loader.h"
#include "support/errors.h"
#include "tests/common/harness.h"
#include "tests/common/scratch_folder.h"
#include "win/wide_text.h"

namespace quil::payload {
namespace {

using win::FilePath;

// QuillavonSetup.exe loaded as a data file, for its resources.
class InstallerModule {
 public:
  InstallerModule() {
    std::wstring path = test::environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonSetup.exe";
    module_ = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  ~InstallerModule() {
    if (module_) ::FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }

 private:
  HMODULE module_ = nullptr;
};

std::string buildResource(const wchar_t* name) {
  std::wstring bin = test::environmentPath(L"QUIL_TEST_BIN");  // <build>\bin
  return test::readWholeFile(bin.substr(0, bin.size() - 4) + L"\\resources\\" + name);
}

TEST(ResourceLoaderTest, InstallerCarriesWhatTheBuilderWrote) {
  InstallerModule installer;
  ASSERT_TRUE(installer.get());
  Bytes payload = loadResource(installer.get(), kPayloadResourceId);
  Bytes settings = loadResource(installer.get(), kSettingsResourceId);
  EXPECT_EQ(std::string(payload.begin(), payload.end()), buildResource(L"payload.bin"));
  EXPECT_EQ(std::string(settings.begin(), settings.end()), buildResource(L"settings.bin"));

  payload::archive::PayloadArchive archive = payload::archive::openArchive(payload);
  std::vector<std::u16string> names;
  while (!archive.atEnd()) {
    payload::archive::PayloadEntry entry = archive.readEntry();
    names.push_back(entry.name);
    // January 2014 for the module, August 2014 for the launcher.
    EXPECT_EQ(entry.time, entry.name == u"QuillavonClient.exe" ? 1408000000000 : 1389343846000);
    archive.skipContents(entry);
  }
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(names.back(), u"QuillavonClient.exe");
  EXPECT_NE(std::find(names.begin(), names.end(), u"kvt-1401100-0-module.xml"), names.end());
}

TEST(ResourceLoaderTest, MissingResourceIsAWindowsIoError) {
  InstallerModule installer;
  ASSERT_TRUE(installer.get());
  try {
    loadResource(installer.get(), 10900);
    ADD_FAILURE() << "no error";
  } catch (const WindowsIoError& error) {
    EXPECT_EQ(error.code(), static_cast<std::uint32_t>(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
  // The test program itself carries neither resource.
  EXPECT_THROW(loadResource(kSettingsResourceId), WindowsIoError);
}

TEST(ReadSettingsTest, ShippedResourceForEnglishAndDanishUsers) {
  InstallerModule installer;
  ASSERT_TRUE(installer.get());
  Bytes bytes = loadResource(installer.get(), kSettingsResourceId);
  payload::settings::SettingsResource english = payload::settings::readSettings(bytes, 0x0409);
  EXPECT_EQ(english.language, u"en");
  EXPECT_EQ(english.eulaDialog.title, u"Terms of Use");
  EXPECT_EQ(english.eulaDialog.acceptLabel, u"&Accept");
  EXPECT_EQ(english.eulaDialog.licenceId, u"1406130.en");
  EXPECT_EQ(english.eulaDialog.licenceText.substr(0, 6), u"{\\rtf1");
  EXPECT_EQ(english.licenceTable.size(), 8u);
  EXPECT_EQ(english.launcherName, u"QuillavonClient.exe");
  EXPECT_EQ(english.environmentName, u"");
  EXPECT_FALSE(english.afterInstall);
  EXPECT_FALSE(english.customIcons);
  EXPECT_FALSE(english.noticeAfterUninstall);
  EXPECT_FALSE(english.startMenuShortcuts);
  EXPECT_EQ(english.recordTemplate->toCompactString(), u"<config/>");
  ASSERT_TRUE(english.preAcceptedElement);
  EXPECT_EQ(english.preAcceptedElement->name(), u"preacceptedeula");
  EXPECT_EQ(english.shortcutNames.size(), 13u);
  EXPECT_EQ(english.extraFiles, std::vector<std::u16string>{u"KZRstreaming.exe"});

  payload::settings::SettingsResource danish = payload::settings::readSettings(bytes, 0x0406);
  EXPECT_EQ(danish.language, u"da");
  EXPECT_EQ(danish.eulaDialog.licenceId, u"1406130.en");
  EXPECT_EQ(danish.eulaDialog.title, u"Brugsbetingelser");

  // The running user's own language (whatever Wine reports) finds a language too.
  EXPECT_FALSE(payload::settings::readSettings(bytes).language.empty());
}

}  // namespace
}  // namespace quil::payload
