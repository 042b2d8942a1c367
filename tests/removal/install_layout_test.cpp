// Where the product lives: its installation directory, ordinary and in protected mode, its
// temporary folder, and the installation directory of a run with given settings.
#include "removal/install_layout.h"

#include <gtest/gtest.h>

#include "common/log_recorder.h"
#include "support/message_codes.h"
#include "win/shell_folders.h"

namespace quil::removal {
namespace {

using win::FilePath;

TEST(InstallLayoutTest, FoldersOfTheProduct) {
  footprint::UserContext user;
  FilePath appData(*win::shellFolderPath(win::kFolderAppData));
  FilePath localAppData(*win::shellFolderPath(win::kFolderLocalAppData));
  EXPECT_EQ(productName(u"TEST"), u"Quillavon Streaming ServicesTEST");
  EXPECT_EQ(*installDirectory(false, user, u""),
            FilePath(appData, u"Quillavon\\Quillavon Streaming Services"));
  EXPECT_EQ(*installDirectory(false, user, u"TEST"),
            FilePath(appData, u"Quillavon\\Quillavon Streaming ServicesTEST"));
  EXPECT_EQ(*productTempFolder(user, u"INT"),
            FilePath(localAppData, u"Quillavon\\Quillavon Streaming ServicesINT\\Temp"));
  // Protected mode: the LocalLow folder itself, without a subfolder.
  std::optional<std::u16string> low =
      win::knownFolderPath(win::kFolderIdLocalAppDataLow, win::kKnownFolderCreate);
  ASSERT_TRUE(low);
  EXPECT_EQ(*installDirectory(true, user, u"TEST"), FilePath(*low));
}

TEST(InstallLayoutTest, RunInstallDirectoryIsTheSettingsEnvironmentsAndLogged) {
  footprint::UserContext user;
  payload::settings::SettingsResource settings;
  settings.environmentName = u"TEST";
  quil::test::LogRecorder log;
  std::optional<FilePath> installDir = runInstallDirectory(settings, false, user);
  ASSERT_TRUE(installDir);
  EXPECT_EQ(*installDir, *installDirectory(false, user, u"TEST"));
  std::vector<quil::test::RecordedLog> records = log.withTag(u"pset");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, msg::settingsInstallDir + inQuotes(installDir->toString()));
}

}  // namespace
}  // namespace quil::removal
