/*
 * Creates shortcut files in a temporary folder and checks them by loading them again through the
 * shell's link object rather than through the code under test. The cases cover a link with every
 * part given, one with the target alone, and one whose folder does not exist. A last case leaves a
 * file in a folder named by the environment, for a check outside this program.
 */
#include "win/shortcut.h"

#include <windows.h>
// The shell's link interfaces, after windows.h.
#include <gtest/gtest.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include "support/errors.h"
#include "support/text_codecs.h"
#include "tests/common/printable_text.h"
#include "tests/win/scratch_folder.h"
#include "win/com_ptr.h"
#include "win/environment.h"

namespace quil::win {
namespace {

using test::TempFolderPath;

// What a shortcut file holds, read back through the shell's own link object.
struct LinkContents {
  std::u16string target;
  std::u16string arguments;
  std::u16string workingDirectory;
  std::u16string iconPath;
  // Starts at a value that no test expects, so an index that was not read back cannot pass for the
  // right one.
  int iconIndex = -1;
};

LinkContents readLink(const FilePath& link) {
  LinkContents contents;
  // Declared before the COM pointers, so it is destroyed after them and the interfaces are
  // released while COM is still initialised.
  ComInitialisation com;
  EXPECT_TRUE(SUCCEEDED(com.result()));
  ComPtr<IShellLinkW> shellLink;
  EXPECT_EQ(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               shellLink.putVoid()),
            S_OK);
  // EXPECT does not stop the function, so without this return the calls below would go through a
  // null pointer.
  if (!shellLink) return contents;
  ComPtr<IPersistFile> file;
  EXPECT_EQ(shellLink->QueryInterface(IID_IPersistFile, file.putVoid()), S_OK);
  EXPECT_EQ(file->Load(wide(link.toString()), STGM_READ), S_OK);
  wchar_t text[MAX_PATH * 2] = {};
  // SLGP_RAWPATH asks for the path as stored, without expanding environment variables in it.
  shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  contents.target = fromWide(text);
  // The buffer is shared by the four reads. Emptying it keeps a call that writes nothing from
  // handing the previous part on as its own.
  text[0] = 0;
  shellLink->GetArguments(text, MAX_PATH * 2);
  contents.arguments = fromWide(text);
  text[0] = 0;
  shellLink->GetWorkingDirectory(text, MAX_PATH);
  contents.workingDirectory = fromWide(text);
  text[0] = 0;
  shellLink->GetIconLocation(text, MAX_PATH, &contents.iconIndex);
  contents.iconPath = fromWide(text);
  return contents;
}

using quil::test::narrow;

TEST(ShortcutTest, PartsReadBackThroughTheShell) {
  TempFolderPath scratch;
  FilePath target = scratch.file(u"QuillavonClient.exe", "MZ");
  // An empty file will do as the icon, because the test compares its path and index and never
  // loads an image.
  FilePath icon = scratch.file(u"custom.ico", "");
  FilePath link = scratch / u"Quillavon.lnk";
  createShortcut(link.toString(), scratch.path().toString(), target.toString(), icon.toString(), 3,
                 u"-uninstall \"quoted arg\"");
  ASSERT_TRUE(link.exists());
  EXPECT_GT(link.length(), 0);
  LinkContents contents = readLink(link);
  // Paths are compared without regard to case, since Windows treats differently cased spellings as
  // the same file. The arguments below must match exactly, quotes included.
  EXPECT_TRUE(equalsIgnoreCase(contents.target, target.toString())) << narrow(contents.target);
  EXPECT_EQ(narrow(contents.arguments), "-uninstall \"quoted arg\"");
  EXPECT_TRUE(equalsIgnoreCase(contents.workingDirectory, scratch.path().toString()))
      << narrow(contents.workingDirectory);
  EXPECT_TRUE(equalsIgnoreCase(contents.iconPath, icon.toString())) << narrow(contents.iconPath);
  EXPECT_EQ(contents.iconIndex, 3);
}

TEST(ShortcutTest, OnlyTheGivenPartsAreSet) {
  TempFolderPath scratch;
  FilePath target = scratch.file(u"eula.rtf", "{\\rtf1}");
  FilePath link = scratch / u"Licence.lnk";
  createShortcut(link.toString(), std::nullopt, target.toString(), std::nullopt, 0, std::nullopt);
  LinkContents contents = readLink(link);
  EXPECT_TRUE(equalsIgnoreCase(contents.target, target.toString())) << narrow(contents.target);
  EXPECT_EQ(contents.arguments, u"");
  EXPECT_EQ(contents.workingDirectory, u"");
  EXPECT_EQ(contents.iconPath, u"");
}

TEST(ShortcutTest, UnwritableLinkRaisesWithTheResultCode) {
  TempFolderPath scratch;
  // The parent folder is never created, so the link cannot be saved there.
  FilePath link = scratch / u"missing-folder\\x.lnk";
  try {
    createShortcut(link.toString(), std::nullopt, u"C:\\windows\\notepad.exe", std::nullopt, 0,
                   std::nullopt);
    FAIL() << "no error";
  } catch (const WindowsIoError& e) {
    // The cast restores the sign: an HRESULT is a failure when its top bit is set, that is, when
    // it is negative.
    EXPECT_TRUE(FAILED(static_cast<HRESULT>(e.code()))) << e.code();
  }
  EXPECT_FALSE(link.exists());
  // COM was left as it was found: a second shortcut works.
  createShortcut((scratch / u"ok.lnk").toString(), std::nullopt, u"C:\\windows\\notepad.exe",
                 std::nullopt, 0, std::nullopt);
  EXPECT_TRUE((scratch / u"ok.lnk").exists());
}

// Writes a shortcut for the host-side check with lnkinfo (tests/screen/shortcut_lnkinfo.sh),
// into the folder the script names.
TEST(ShortcutTest, ForTheHostCheck) {
  // Without the variable the case is skipped, so an ordinary run writes nothing outside its
  // temporary folders.
  std::optional<std::u16string> folder = environmentVariable(u"QUIL_LNK_OUT");
  if (!folder) GTEST_SKIP() << "only run by the host check";
  createShortcut(FilePath(*folder, u"Quillavon Check.lnk").toString(), u"C:\\windows",
                 u"C:\\windows\\notepad.exe", u"C:\\windows\\system32\\shell32.dll", 7,
                 u"-installonly -silent");
  EXPECT_TRUE(FilePath(*folder, u"Quillavon Check.lnk").exists());
}

}  // namespace
}  // namespace quil::win
