#include "app/command_lines.h"

#include <gtest/gtest.h>

namespace quil::app {
namespace {

TEST(CommandLinesTest, ClientStart) {
  const std::u16string plain = u"C:\\Data\\Quillavon\\QuillavonClient.exe";
  const std::u16string spaced = u"C:\\Documents and Settings\\u\\QuillavonClient.exe";
  EXPECT_EQ(clientStartCommandLine(plain, false, std::nullopt), plain + u" -inv:installer");
  EXPECT_EQ(clientStartCommandLine(spaced, true, std::nullopt),
            u"\"" + spaced + u"\" -inv:installer -launcherwait -installonly");
  EXPECT_EQ(clientStartCommandLine(plain, false, u"open page"),
            plain + u" -inv:installer -afterinstall:open page");
}

TEST(CommandLinesTest, UninstallAndShortcuts) {
  EXPECT_EQ(uninstallCommandLine(u"C:\\A B\\QuillavonClient.exe"),
            u"\"C:\\A B\\QuillavonClient.exe\" -uninstall -launchrunonce:false");
  EXPECT_EQ(startMenuClientArguments(), u"-inv:startmenu");
  EXPECT_EQ(startMenuUninstallArguments(), u"-inv:startmenu -uninstall -launchrunonce:false");
}

TEST(CommandLinesTest, RelaunchCarriesEverySwitchAndRestarted) {
  // The relaunch text lists switches in name order, not in the order given, with "-restarted"
  // sorted in among them. An argument with a space is quoted whole, and "-x:" loses its colon
  // because its value is empty.
  SwitchMap switches = parseSwitches({u"-silent", u"-eulaaccepted:lic 1", u"-x:"});
  EXPECT_EQ(relaunchCommandLine(u"C:\\T\\Setup.exe", switches),
            u"C:\\T\\Setup.exe \"-eulaaccepted:lic 1\" -restarted -silent -x");
}

}  // namespace
}  // namespace quil::app
