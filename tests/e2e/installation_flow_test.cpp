// The shipped installer run for real under Wine, in the Wine user's profile: what an installation
// leaves (files to the byte, the licence, the Add/Remove Programs entry, the product record, the
// client started with its command line), the runs that end early, the reinstall question and the
// uninstallation. Every test starts and ends with no installation of the release environment.
#include <windows.h>
// The shell's link interfaces, after windows.h.
#include <gtest/gtest.h>
#include <objbase.h>
#include <objidl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/harness.h"
#include "common/installation.h"
#include "common/scratch_folder.h"
#include "common/test_system.h"
#include "footprint/browser_registrations.h"
#include "footprint/product_record.h"
#include "logging/message_text_map.h"
#include "payload/settings/settings_format.h"
#include "support/quil_buffer.h"
#include "support/text_codecs.h"
#include "support/xml_element.h"
#include "win/com_ptr.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

// Keys below HKEY_LOCAL_MACHINE in one registry view: KEY_WOW64_32KEY the view of 32-bit programs
// such as the installer, KEY_WOW64_64KEY that of 64-bit programs (the same on 32-bit Windows).
bool machineKeyExists(const std::wstring& path, REGSAM view) {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}

bool createMachineKey(const std::wstring& path, REGSAM view) {
  HKEY key;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(key);
  return true;
}

void deleteMachineKeyTree(const std::wstring& path, REGSAM view) {
  HKEY key;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) !=
      ERROR_SUCCESS)
    return;
  ::RegDeleteTreeW(key, nullptr);
  ::RegCloseKey(key);
  ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), view, 0);
}

const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// What a client or an earlier version registers for itself below HKEY_CURRENT_USER: the keys
// (each with its parents) and the release build's autostart value.
void plantUserRegistrations(const std::vector<std::wstring>& keys) {
  for (const std::wstring& path : keys) {
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS)
        << encodeUtf8String(win::fromWide(path.c_str()));
    ::RegCloseKey(key);
  }
  ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey.c_str(), L"Quillavon Streaming Services",
                              REG_SZ, L"x", 4),
            ERROR_SUCCESS);
}

// The sample client's own record of its starts is no file the installer knows, so it stays, and
// the directory holding it is left to Windows for the next restart.
void expectOnlyClientFilesLeft() {
  EXPECT_EQ(namesIn(installDir()), std::vector<std::wstring>{L"quillauncher-calls.txt"});
}

class InstallationFlowTest : public ReleaseEnvironmentTest {};

TEST_F(InstallationFlowTest, SilentInstallationWritesEverythingAndStartsTheClient) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways"), 3010u);

  // The payload to the byte, with the times the archive carries.
  std::wstring source = environmentPath(L"QUIL_SOURCE") + L"\\content\\payload\\";
  const wchar_t* moduleFiles[] = {L"kvt-1401100-0-apquillavon.dll",
                                  L"kvt-1401100-0-confirmed.txt",
                                  L"kvt-1401100-0-dynfiles.zip",
                                  L"kvt-1401100-0-kvtpack-versions.txt",
                                  L"kvt-1401100-0-libQuillavonClient.dll",
                                  L"kvt-1401100-0-libQuillavonClient.sig",
                                  L"kvt-1401100-0-marker.txt",
                                  L"kvt-1401100-0-module.xml",
                                  L"kvt-1401100-0-npquillavon.dll"};
  for (const wchar_t* name : moduleFiles) {
    ASSERT_TRUE(exists(source + name)) << name;
    ASSERT_TRUE(exists(installed(name))) << name;
    EXPECT_EQ(readWholeFile(installed(name)), readWholeFile(source + name)) << name;
    EXPECT_EQ(lastWriteMillis(installed(name)), 1389343846000LL) << name;
  }
  EXPECT_EQ(readWholeFile(launcher()),
            readWholeFile(environmentPath(L"QUIL_OUT_WIN") + L"\\QuillavonClient.exe"));
  EXPECT_EQ(
      readWholeFile(installed(L"eula.rtf")),
      readWholeFile(environmentPath(L"QUIL_SOURCE") + L"\\content\\licences\\1406130.en.rtf"));
  EXPECT_FALSE(exists(installed(L"quillauncher-global.txt")))
      << "the release build has no group file";

  // The Add/Remove Programs entry: the launcher path has spaces, so it is quoted.
  std::wstring quotedLauncher = L"\"" + launcher() + L"\"";
  EXPECT_EQ(stringValue(kUninstallKey, L"DisplayName"), L"Farview HD\u2122 App");
  EXPECT_EQ(stringValue(kUninstallKey, L"UninstallString"),
            quotedLauncher + L" -uninstall -launchrunonce:false");
  EXPECT_EQ(stringValue(kUninstallKey, L"Publisher"), L"Quillavon ApS");
  EXPECT_EQ(stringValue(kUninstallKey, L"DisplayIcon"), quotedLauncher);
  EXPECT_EQ(dwordValue(kUninstallKey, L"NoRepair"), 1u);
  EXPECT_EQ(dwordValue(kUninstallKey, L"NoModify"), 1u);
  // On 64-bit Windows the control panel that lists the entry is a 64-bit program: the user's keys
  // are one for both kinds of programs, so it is in the 64-bit view too.
  HKEY entry;
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                            &entry),
            ERROR_SUCCESS);
  ::RegCloseKey(entry);

  // The product record with the acceptance, where and how the product was installed.
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getAttribute(u"EulaAccepted", u"?"), u"true");
  EXPECT_EQ(record->getAttribute(u"EulaId", u"?"), u"1406130.en");
  EXPECT_EQ(record->getAttribute(u"EulaMethod", u"?"), u"installeralways");
  EXPECT_FALSE(record->hasAttribute(u"EulaFromUrl"));
  EXPECT_EQ(record->getAttribute(u"InstallDir", u"?"), win::fromWide(installDir().c_str()));
  EXPECT_EQ(record->getAttribute(u"Language", u"?"), u"en");
  EXPECT_EQ(record->getAttribute(u"LauncherExe", u"?"), u"QuillavonClient.exe");

  // The client runs, started with the installer's command line.
  EXPECT_TRUE(waitFor([] { return mutexExists(L"QuillavonClientRunning"); }, 10000));
  EXPECT_EQ(readWholeFile(installed(L"quillauncher-calls.txt")),
            encodeUtf8String(win::fromWide((quotedLauncher + L" -inv:installer\r\n").c_str())));
}

TEST_F(InstallationFlowTest, InstallOnlyRunEndsAfterTheClient) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  // The client of an install-only start ends by itself; the installer waited for it.
  EXPECT_FALSE(mutexExists(L"QuillavonClientRunning"));
  EXPECT_FALSE(::FindWindowW(L"QuillavonClientMainWindow", nullptr));
  std::string calls = readWholeFile(installed(L"quillauncher-calls.txt"));
  EXPECT_NE(calls.find(" -inv:installer -launcherwait -installonly\r\n"), std::string::npos)
      << calls;
}

TEST_F(InstallationFlowTest, RunsThatEndEarlyChangeNothing) {
  // Silent without an acceptance known in advance.
  EXPECT_EQ(runInstaller(L"-silent"), 3020u);
  EXPECT_EQ(runInstaller(L"-silent -eulaaccepted:0000000.unknown"), 3020u);
  // Another installer of the environment holds the lock.
  HANDLE lock = ::CreateMutexW(nullptr, FALSE, L"QuillavonClientUninstall");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(runInstaller(L"-silent -accepteulaalways"), 3050u);
  ::CloseHandle(lock);
  EXPECT_FALSE(exists(installDir()));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));
}

TEST_F(InstallationFlowTest, AnotherEnvironmentsLockDoesNotBlock) {
  HANDLE lock = ::CreateMutexW(nullptr, FALSE, L"QuillavonClientUninstallTEST");
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  ::CloseHandle(lock);
}

TEST_F(InstallationFlowTest, SilentReinstallationReplacesTheInstallation) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  // What the client makes of an installation: "setup.xml" marks it installed.
  ASSERT_TRUE(writeWholeFile(installed(L"setup.xml"), "<setup/>"));
  ASSERT_TRUE(writeWholeFile(installed(L"cache.xml"), "stale"));
  ASSERT_EQ(runInstaller(L"-silent -eulaaccepted:1404110.de -installonly"), 3010u);
  EXPECT_FALSE(exists(installed(L"cache.xml")));
  EXPECT_TRUE(exists(launcher()));
  // The German licence accepted on the command line is the one installed and recorded.
  EXPECT_EQ(
      readWholeFile(installed(L"eula.rtf")),
      readWholeFile(environmentPath(L"QUIL_SOURCE") + L"\\content\\licences\\1404110.de.rtf"));
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getAttribute(u"EulaId", u"?"), u"1404110.de");
  EXPECT_EQ(record->getAttribute(u"EulaMethod", u"?"), u"installercmdline");
}

TEST_F(InstallationFlowTest, ReinstallAnsweredNoOrCancelLeavesTheInstallationAndItsClient) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways"), 3010u);
  ASSERT_TRUE(waitFor([] { return mutexExists(L"QuillavonClientRunning"); }, 10000));
  ASSERT_TRUE(writeWholeFile(installed(L"setup.xml"), "<setup/>"));
  for (int answer : {IDNO, IDCANCEL}) {
    StartedInstaller run(L"-accepteulaalways");
    ASSERT_TRUE(run.started());
    HWND box = run.waitForBox(30000);
    ASSERT_NE(box, nullptr) << "no reinstall question";
    EXPECT_EQ(messageText(box), L"Farview HD\u2122 App is already installed. Reinstall?");
    // While it asks, it holds the installation lock: a second installer or uninstaller ends.
    EXPECT_EQ(runInstaller(L"-silent -accepteulaalways"), 3050u);
    EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3050u);
    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    EXPECT_EQ(run.exitCode(30000), 3021u) << answer;
    EXPECT_TRUE(exists(installed(L"setup.xml")));
    EXPECT_TRUE(exists(launcher()));
    EXPECT_TRUE(mutexExists(L"QuillavonClientRunning")) << "the client was stopped";
  }
}

TEST_F(InstallationFlowTest,
       LicenceDialogComesAfterTheReinstallQuestionAndItsRejectionChangesNothing) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways"), 3010u);
  ASSERT_TRUE(waitFor([] { return mutexExists(L"QuillavonClientRunning"); }, 10000));
  ASSERT_TRUE(writeWholeFile(installed(L"setup.xml"), "<setup/>"));
  StartedInstaller run(L"");
  ASSERT_TRUE(run.started());
  HWND question = run.waitForBox(30000);
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(messageText(question), L"Farview HD\u2122 App is already installed. Reinstall?");
  ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  ASSERT_TRUE(waitFor([&] { return !::IsWindow(question); }, 10000));
  HWND dialog = run.waitForBox(30000);
  ASSERT_NE(dialog, nullptr) << "no licence dialog";
  EXPECT_NE(::GetDlgItem(dialog, 14), nullptr) << "not the licence dialog (no accept button)";
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(15, BN_CLICKED), 0);  // the reject button
  EXPECT_EQ(run.exitCode(30000), 3020u);
  EXPECT_TRUE(exists(launcher()));
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kProductKey));
  EXPECT_TRUE(mutexExists(L"QuillavonClientRunning")) << "the client was stopped";
}

TEST_F(InstallationFlowTest, UninstallationRemovesEverything) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways"), 3010u);
  ASSERT_TRUE(waitFor([] { return mutexExists(L"QuillavonClientRunning"); }, 10000));

  // What the client registers for itself: the URL protocol, the elevation policy, autostart.
  const std::wstring protocol = L"Software\\Classes\\QUILLAVON";
  const std::wstring policy = win::wide(std::u16string(footprint::kElevationPolicyPath));
  const std::wstring& run = kRunKey;
  ASSERT_NO_FATAL_FAILURE(plantUserRegistrations({protocol + L"\\shell\\open\\command", policy}));
  // The Mozilla plug-in: its entry and its files in the roaming Application Data.
  const std::wstring plugin =
      L"Software\\MozillaPlugins\\@quillavon.example/Quillavon Streaming Services,version=1.0";
  HKEY pluginKey;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (plugin + L"\\MimeTypes").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &pluginKey, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(pluginKey);
  const std::wstring pluginFolder = shellFolder(CSIDL_APPDATA) + L"\\Mozilla\\Plugins";
  ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, pluginFolder.c_str(), nullptr) == ERROR_SUCCESS ||
              exists(pluginFolder));
  for (const wchar_t* name : {L"npquillavon.dll", L"npquillavon.xpt"}) {
    ASSERT_TRUE(writeWholeFile(pluginFolder + L"\\" + name, "plug-in"));
  }

  // Without an acceptance a silent uninstallation removes nothing.
  EXPECT_EQ(runInstaller(L"-uninstall -silent"), 3020u);
  EXPECT_TRUE(exists(launcher()));
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kProductKey));

  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_FALSE(mutexExists(L"QuillavonClientRunning")) << "the client was not stopped";
  expectOnlyClientFilesLeft();
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, protocol));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, policy));
  EXPECT_FALSE(stringValue(run, L"Quillavon Streaming Services"));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, plugin));
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Software\\MozillaPlugins"));
  EXPECT_EQ(namesIn(pluginFolder), std::vector<std::wstring>{});
  // The folder above the installation directory in Application Data stays.
  EXPECT_TRUE(exists(shellFolder(CSIDL_APPDATA) + L"\\Quillavon"));
}

// The control registered for all users, as a 32-bit registration leaves it below
// HKEY_LOCAL_MACHINE: the uninstallation of this 32-bit product removes it from the view of 32-bit
// programs. On 64-bit Windows that is the Wow6432Node branch, and the keys of a 64-bit program at
// the same places stay.
TEST_F(InstallationFlowTest, UninstallationRemovesTheMachineWideKeysOfThe32BitView) {
  auto braced = [](const std::u16string& id) { return L"{" + std::wstring(win::wide(id)) + L"}"; };
  const std::wstring classKey =
      L"Software\\Classes\\CLSID\\" + braced(footprint::controlClassId(u""));
  const std::wstring typeLib =
      L"Software\\Classes\\TypeLib\\" + braced(footprint::controlTypeLibId(u""));
  const std::wstring interfaceKey =
      L"Software\\Classes\\Interface\\" + braced(footprint::controlInterfaceId(u""));
  const std::wstring appId =
      L"Software\\Classes\\AppID\\" + braced(footprint::controlTypeLibId(u""));
  const std::wstring progId = L"Software\\Classes\\quillavonplugin.client";
  const std::wstring preApproval = win::wide(footprint::preApprovalPath(u""));
  const std::wstring tops[] = {classKey, typeLib,        interfaceKey, appId,
                               progId,   progId + L".1", preApproval};
  auto cleanUp = [&] {
    for (const std::wstring& top : tops) {
      deleteMachineKeyTree(top, KEY_WOW64_32KEY);
      deleteMachineKeyTree(top, KEY_WOW64_64KEY);
    }
  };
  cleanUp();
  const std::wstring registered[] = {classKey + L"\\InprocServer32",
                                     classKey + L"\\ProgID",
                                     typeLib + L"\\1.0\\0\\win32",
                                     interfaceKey + L"\\ProxyStubClsid32",
                                     appId,
                                     progId + L"\\CLSID",
                                     progId + L".1\\CLSID",
                                     preApproval};
  for (const std::wstring& key : registered)
    ASSERT_TRUE(createMachineKey(key, KEY_WOW64_32KEY)) << key;
  const bool twoViews = testSystem().is64Bit;
  const std::wstring apart[] = {classKey + L"\\InprocServer32", preApproval};
  for (const std::wstring& key : apart) {
    EXPECT_TRUE(machineKeyExists(redirectedMachineKey(key), KEY_WOW64_64KEY)) << key;
    if (twoViews) {
      EXPECT_FALSE(machineKeyExists(key, KEY_WOW64_64KEY)) << key;
      ASSERT_TRUE(createMachineKey(key, KEY_WOW64_64KEY)) << key;
    }
  }

  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  for (const std::wstring& key : tops) EXPECT_FALSE(machineKeyExists(key, KEY_WOW64_32KEY)) << key;
  EXPECT_TRUE(machineKeyExists(L"Software\\Classes\\CLSID", KEY_WOW64_32KEY));
  if (twoViews) {
    for (const std::wstring& key : apart) {
      EXPECT_TRUE(machineKeyExists(key, KEY_WOW64_64KEY))
          << "a 64-bit program's key was removed: " << key;
    }
  }
  cleanUp();
}

// (An installation elsewhere is known by the description of the payload's module it holds.)
TEST_F(InstallationFlowTest, UninstallationEmptiesTheRecordedDirectoryNotTheDefaultOne) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  TempFolder elsewhere;
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"kvt-1401100-0-module.xml"), "<module/>"));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"QuillavonClient.exe"), "client"));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"eula.rtf"), "licence"));
  ASSERT_TRUE(writeWholeFile(elsewhere.file(L"notes.doc"), "the user's own"));
  XmlElementPtr record = XmlElement::make(u"config");
  record->setAttribute(u"InstallDir", win::fromWide(elsewhere.path().c_str()));
  payload::InstallJournal journal;
  footprint::writeProductRecord(u"", HKEY_CURRENT_USER, *record, journal);
  journal.commit();

  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_FALSE(exists(elsewhere.file(L"QuillavonClient.exe")));
  EXPECT_FALSE(exists(elsewhere.file(L"eula.rtf")));
  EXPECT_FALSE(exists(elsewhere.file(L"kvt-1401100-0-module.xml")));
  EXPECT_TRUE(exists(elsewhere.file(L"notes.doc")));
  EXPECT_TRUE(exists(launcher())) << "the default directory was emptied";
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));
}

TEST_F(InstallationFlowTest, AFileInTheWayOfTheInstallationDirectoryFailsTheInstallation) {
  std::wstring parent = shellFolder(CSIDL_APPDATA) + L"\\Quillavon";
  removeTree(parent);
  ASSERT_TRUE(writeWholeFile(parent, "in the way"));
  EXPECT_EQ(runInstaller(L"-silent -accepteulaalways"), 3030u);
  EXPECT_EQ(readWholeFile(parent), "in the way");
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));
  ::DeleteFileW(parent.c_str());
}

TEST_F(InstallationFlowTest, AnUnreadableProductRecordCountsAsNone) {
  // A record key holding a number where the element tree keeps texts.
  HKEY key;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (kProductKey + L"\\Demo Version").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD number = 7;
  ::RegSetValueExW(key, L"", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  ::RegCloseKey(key);
  EXPECT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getAttribute(u"LauncherExe", u"?"), u"QuillavonClient.exe");
}

TEST_F(InstallationFlowTest, NoticeAfterUninstallIsShownInEnglishAndTheInstallationGoesOn) {
  StartedInstaller run(L"-accepteulaalways -installonly -promptafteruninstall");
  ASSERT_TRUE(run.started());
  HWND notice = run.waitForBox(30000);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(messageText(notice),
            L"Previous version is uninstalled. This is a debug message always in English.");
  ::PostMessageW(notice, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(run.exitCode(60000), 3010u);
  EXPECT_TRUE(exists(launcher()));
}

TEST_F(InstallationFlowTest, UninstallationWithoutAnInstallationSucceeds) {
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_FALSE(exists(installDir()));
}

// An uninstallation reads none of the payload's bytes: with a damaged payload it still removes
// everything, while an installation with that payload fails.
TEST_F(InstallationFlowTest, UninstallationDoesNotReadThePayload) {
  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways"), 3010u);
  ASSERT_TRUE(waitFor([] { return mutexExists(L"QuillavonClientRunning"); }, 10000));
  TempFolder folder;
  const std::wstring damaged = folder.file(L"QuillavonSetup.exe");
  // A first record whose name would be longer than the whole archive.
  ASSERT_TRUE(
      copyWithResource(installer(), damaged, 10700, std::string("\x7f\xff\xff\xf0garbage", 11)));
  EXPECT_EQ(runProcess(L"\"" + damaged + L"\" -uninstall -silent -accepteulaalways", 120000),
            3010u);
  expectOnlyClientFilesLeft();
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));
  EXPECT_EQ(runProcess(L"\"" + damaged + L"\" -silent -accepteulaalways", 120000), 3040u);
  EXPECT_FALSE(exists(launcher()));
}

// What a shortcut file holds, read back through the shell's own link object.
struct LinkContents {
  std::wstring target;
  std::wstring arguments;
  std::wstring workingDirectory;
  std::wstring iconPath;
  int iconIndex = -1;
};

std::optional<LinkContents> readLink(const std::wstring& link) {
  win::ComInitialisation com;
  win::ComPtr<IShellLinkW> shellLink;
  if (::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                         shellLink.putVoid()) != S_OK)
    return std::nullopt;
  win::ComPtr<IPersistFile> file;
  if (shellLink->QueryInterface(IID_IPersistFile, file.putVoid()) != S_OK) return std::nullopt;
  if (file->Load(link.c_str(), STGM_READ) != S_OK) return std::nullopt;
  LinkContents contents;
  wchar_t text[MAX_PATH * 2] = {};
  shellLink->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  contents.target = text;
  text[0] = 0;
  shellLink->GetArguments(text, MAX_PATH * 2);
  contents.arguments = text;
  text[0] = 0;
  shellLink->GetWorkingDirectory(text, MAX_PATH);
  contents.workingDirectory = text;
  text[0] = 0;
  shellLink->GetIconLocation(text, MAX_PATH, &contents.iconIndex);
  contents.iconPath = text;
  return contents;
}

TEST_F(InstallationFlowTest,
       StartMenuShortcutsAreMadeAndAnUninstallationRemovesThoseOfEveryLanguage) {
  TempFolder folder;
  std::wstring withShortcuts = installerWithSettings(
      folder,
      [](payload::settings::SettingsDocument& settings) { settings.startMenuShortcuts = true; });
  ASSERT_EQ(
      runProcess(L"\"" + withShortcuts + L"\" -silent -accepteulaalways -installonly", 120000),
      3010u);

  struct Expected {
    const wchar_t* link;
    std::wstring target;
    const wchar_t* arguments;
    std::wstring icon;
    int iconIndex;
  };
  const Expected links[] = {
      {L"Farview HD\u2122 App.lnk", launcher(), L"-inv:startmenu", L"", 0},
      {L"License.lnk", installed(L"eula.rtf"), L"", L"", 0},
      {L"Uninstall Farview HD\u2122 App.lnk", launcher(),
       L"-inv:startmenu -uninstall -launchrunonce:false", launcher(), 1},
  };
  for (const Expected& expected : links) {
    std::optional<LinkContents> link = readLink(startMenuFolder() + L"\\" + expected.link);
    ASSERT_TRUE(link) << expected.link;
    EXPECT_EQ(link->target, expected.target) << expected.link;
    EXPECT_EQ(link->arguments, expected.arguments) << expected.link;
    EXPECT_EQ(link->workingDirectory, installDir()) << expected.link;
    EXPECT_EQ(link->iconPath, expected.icon) << expected.link;
    EXPECT_EQ(link->iconIndex, expected.iconIndex) << expected.link;
  }
  // The icons the links show are there: the launcher carries the product's icons 0 and 1.
  EXPECT_EQ(::ExtractIconExW(launcher().c_str(), -1, nullptr, nullptr, 0), 2u);
  for (int index : {0, 1}) {
    HICON large = nullptr;
    EXPECT_EQ(::ExtractIconExW(launcher().c_str(), index, &large, nullptr, 1), 1u) << index;
    EXPECT_NE(large, nullptr) << index;
    if (large) ::DestroyIcon(large);
  }

  // What an installation in German made as well, and a desktop link.
  ASSERT_TRUE(writeWholeFile(startMenuFolder() + L"\\Lizenz.lnk", "x"));
  ASSERT_TRUE(
      writeWholeFile(startMenuFolder() + L"\\Farview HD\u2122 App deinstallieren.lnk", "x"));
  std::wstring desktopLink = shellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\Farview HD\u2122 App.lnk";
  ASSERT_TRUE(writeWholeFile(desktopLink, "x"));

  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_FALSE(exists(startMenuFolder()));
  EXPECT_FALSE(exists(desktopLink));
  expectOnlyClientFilesLeft();
}

TEST_F(InstallationFlowTest, AfterInstallValueReachesTheClientAndAFailedStartStillSucceeds) {
  TempFolder folder;
  std::wstring withValue =
      installerWithSettings(folder, [](payload::settings::SettingsDocument& settings) {
        settings.afterInstall = u"open:page two";
      });
  ASSERT_EQ(runProcess(L"\"" + withValue + L"\" -silent -accepteulaalways -installonly", 120000),
            3010u);
  std::string calls = readWholeFile(installed(L"quillauncher-calls.txt"));
  EXPECT_NE(
      calls.find(" -inv:installer -launcherwait -installonly -afterinstall:open:page two\r\n"),
      std::string::npos)
      << calls;

  // A launcher the payload does not carry cannot be started: reported, and still a success.
  std::wstring missing =
      installerWithSettings(folder, [](payload::settings::SettingsDocument& settings) {
        settings.launcherName = u"Missing.exe";
      });
  ASSERT_EQ(runProcess(L"\"" + missing + L"\" -silent -accepteulaalways -installonly", 120000),
            3010u);
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getAttribute(u"LauncherExe", u"?"), u"Missing.exe");
}

TEST_F(InstallationFlowTest, InternalBuildWritesTheGroupFileAndLivesBesideTheRelease) {
  TempFolder folder;
  std::wstring test = installerWithSettings(
      folder,
      [](payload::settings::SettingsDocument& settings) { settings.environmentName = u"TEST"; });
  std::wstring testDir = installDir() + L"TEST";
  removeTree(testDir);
  ASSERT_EQ(runProcess(L"\"" + test + L"\" -silent -accepteulaalways -installonly", 120000), 3010u);
  EXPECT_EQ(readWholeFile(testDir + L"\\quillauncher-global.txt"), "\xef\xbb\xbfgroup:TEST\r\n");
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kUninstallKey + L"TEST"));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey));
  XmlElementPtr record = footprint::readProductRecord(u"TEST", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getAttribute(u"InstallDir", u"?"), win::fromWide(testDir.c_str()));

  EXPECT_EQ(runProcess(L"\"" + test + L"\" -uninstall -silent -accepteulaalways", 120000), 3010u);
  // (The fixed names of the removal know the launcher of this environment as
  // "QuillavonClientTEST.exe"; the sample payload's launcher keeps the release name.)
  EXPECT_FALSE(exists(testDir + L"\\eula.rtf"));
  EXPECT_FALSE(exists(testDir + L"\\quillauncher-global.txt"));
  EXPECT_FALSE(exists(testDir + L"\\kvt-1401100-0-module.xml"));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey + L"TEST"));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey + L"TEST"));
  removeTree(testDir);
}

// A protected-mode installation goes into the folder the system names as the user's
// low-integrity application data folder, and makes no shortcuts. A system without the known-folder
// function (Windows XP) names no such folder: the run ends in the top-level error handling.
TEST_F(InstallationFlowTest,
       ProtectedModeInstallationGoesIntoTheLowIntegrityFolderWithoutShortcuts) {
  TempFolder folder;
  std::wstring withShortcuts = installerWithSettings(
      folder,
      [](payload::settings::SettingsDocument& settings) { settings.startMenuShortcuts = true; });
  const std::optional<std::wstring> lowFolder = lowIntegrityFolder();
  // Windows before Vista has no known folders; Wine in XP mode has them unless the prefix hides
  // the function, as the XP prefix of the tests does.
  EXPECT_EQ(lowFolder.has_value(), testSystem().major >= 6)
      << "the system's shell offers the known-folder lookup against the Windows it reports";
  auto code = runProcess(
      L"\"" + withShortcuts + L"\" -silent -accepteulaalways -installonly -pminstall", 120000);
  EXPECT_FALSE(exists(startMenuFolder()));
  if (!lowFolder) {
    EXPECT_EQ(code, 3040u);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kUninstallKey));
    return;
  }
  ASSERT_EQ(code, 3010u);
  XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getAttribute(u"InstallDir", u""), win::fromWide(lowFolder->c_str()));
  EXPECT_TRUE(exists(*lowFolder + L"\\QuillavonClient.exe"));
  EXPECT_FALSE(exists(installDir()));
  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  EXPECT_FALSE(exists(*lowFolder + L"\\QuillavonClient.exe"));
}

// An installation of the environment with its Start-menu links (and a desktop link as the client
// makes one), each pointing at this environment's launcher; the Add/Remove Programs entry and the
// product record name this environment's installation.
void expectInstalled(const Environment& environment) {
  SCOPED_TRACE(environment.name.empty()
                   ? "release"
                   : "environment " + encodeUtf8String(win::fromWide(environment.name.c_str())));
  const std::wstring quotedLauncher = L"\"" + environment.launcher() + L"\"";
  EXPECT_EQ(stringValue(environment.uninstallKey(), L"DisplayName"), environment.displayName());
  EXPECT_EQ(stringValue(environment.uninstallKey(), L"UninstallString"),
            quotedLauncher + L" -uninstall -launchrunonce:false");
  EXPECT_EQ(stringValue(environment.uninstallKey(), L"DisplayIcon"), quotedLauncher);
  XmlElementPtr record =
      footprint::readProductRecord(win::fromWide(environment.name.c_str()), HKEY_CURRENT_USER);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->getAttribute(u"InstallDir", u"?"),
            win::fromWide(environment.directory().c_str()));
  struct Expected {
    std::wstring link;
    std::wstring target;
    std::wstring arguments;
  };
  const Expected links[] = {
      {environment.displayName() + L".lnk", environment.launcher(), L"-inv:startmenu"},
      {L"License.lnk", environment.directory() + L"\\eula.rtf", L""},
      {environment.uninstallLink(), environment.launcher(),
       L"-inv:startmenu -uninstall -launchrunonce:false"},
  };
  for (const Expected& expected : links) {
    std::optional<LinkContents> link =
        readLink(environment.startMenuFolder() + L"\\" + expected.link);
    ASSERT_TRUE(link) << encodeUtf8String(win::fromWide(expected.link.c_str()));
    EXPECT_EQ(link->target, expected.target);
    EXPECT_EQ(link->arguments, expected.arguments);
    EXPECT_EQ(link->workingDirectory, environment.directory());
  }
  EXPECT_TRUE(exists(environment.desktopLink()));
}

void expectRemoved(const Environment& environment) {
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, environment.uninstallKey()));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, environment.productKey()));
  EXPECT_FALSE(exists(environment.startMenuFolder()));
  EXPECT_FALSE(exists(environment.desktopLink()));
  // The launcher goes under the name the installation wrote it by, also where an internal
  // build's launcher keeps the release name (as the sample payload's does).
  EXPECT_FALSE(exists(environment.launcher()));
  EXPECT_FALSE(exists(environment.directory() + L"\\eula.rtf"));
}

// The release build and an internal build installed side by side, in both orders: removing one
// leaves the other's links, entry and record as they were, pointing at its own launcher.
TEST_F(InstallationFlowTest, BuildsOfDifferentEnvironmentsLiveSideBySide) {
  TempFolder releaseFolder, testFolder;
  const std::wstring installers[] = {
      installerWithSettings(releaseFolder,
                            [](payload::settings::SettingsDocument& settings) {
                              settings.startMenuShortcuts = true;
                            }),
      installerWithSettings(testFolder,
                            [](payload::settings::SettingsDocument& settings) {
                              settings.startMenuShortcuts = true;
                              settings.environmentName = u"TEST";
                            }),
  };
  const Environment environments[] = {{L""}, {L"TEST"}};
  for (int removed : {1, 0}) {
    SCOPED_TRACE(removed == 1 ? "internal build removed" : "release removed");
    const int kept = 1 - removed;
    // The one that stays is installed first, then the other over it.
    for (int which : {kept, removed}) {
      ASSERT_EQ(runProcess(L"\"" + installers[which] + L"\" -silent -accepteulaalways -installonly",
                           120000),
                3010u);
    }
    for (const Environment& environment : environments) {
      ASSERT_TRUE(writeWholeFile(environment.desktopLink(), "a link the client made"));
    }
    expectInstalled(environments[0]);
    expectInstalled(environments[1]);

    EXPECT_EQ(runProcess(L"\"" + installers[removed] + L"\" -uninstall -silent -accepteulaalways",
                         120000),
              3010u);
    expectRemoved(environments[removed]);
    expectInstalled(environments[kept]);
    EXPECT_EQ(
        runProcess(L"\"" + installers[kept] + L"\" -uninstall -silent -accepteulaalways", 120000),
        3010u);
    removeEverything();
  }
  // The release's own names, as its installation has always made them.
  EXPECT_EQ(environments[0].displayName(), L"Farview HD\u2122 App");
  EXPECT_EQ(environments[0].uninstallLink(), L"Uninstall Farview HD\u2122 App.lnk");
  EXPECT_EQ(environments[1].displayName(), L"Farview HD\u2122 App TEST");
}

DWORD processOfWindow(HWND window) {
  DWORD id = 0;
  ::GetWindowThreadProcessId(window, &id);
  return id;
}

// The client an internal build starts reads the group file the installation wrote: it holds that
// environment's named objects, so that the release installer leaves it alone and its own
// installer stops it before replacing the installation.
TEST_F(InstallationFlowTest, AnInternalBuildsClientHoldsItsOwnNamedObjects) {
  TempFolder folder;
  const std::wstring test = installerWithSettings(
      folder,
      [](payload::settings::SettingsDocument& settings) { settings.environmentName = u"TEST"; });
  ASSERT_EQ(runProcess(L"\"" + test + L"\" -silent -accepteulaalways", 120000), 3010u);
  HWND window = nullptr;
  ASSERT_TRUE(waitFor(
      [&] { return (window = ::FindWindowW(L"QuillavonClientMainWindowTEST", nullptr)); }, 10000));
  EXPECT_TRUE(mutexExists(L"QuillavonClientRunningTEST"));
  EXPECT_FALSE(mutexExists(L"QuillavonClientRunning"));
  EXPECT_EQ(::FindWindowW(L"QuillavonClientMainWindow", nullptr), nullptr);
  const DWORD id = processOfWindow(window);
  EXPECT_TRUE(mutexExists(L"QuillavonClientPidTEST" + std::to_wstring(id)));
  HANDLE client = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  ASSERT_NE(client, nullptr);

  ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
  EXPECT_EQ(::WaitForSingleObject(client, 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the release installer stopped the internal build's client";

  EXPECT_EQ(runProcess(L"\"" + test + L"\" -silent -accepteulaalways -installonly", 120000), 3010u);
  EXPECT_EQ(::WaitForSingleObject(client, 10000), WAIT_OBJECT_0)
      << "the internal build's installer did not stop its own client";
  ::CloseHandle(client);
  EXPECT_TRUE(exists(Environment{L"TEST"}.launcher()));
  EXPECT_EQ(runProcess(L"\"" + test + L"\" -uninstall -silent -accepteulaalways", 120000), 3010u);
}

std::wstring buildStringsFile() {
  return environmentPath(L"QUIL_OUT_WIN") + L"\\setupwinnative-1406191.strings";
}

bool isWordCharacter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c >= 0x80;
}

// Every place in a raw log where a code's text would run into what stands next to it: a letter
// or digit of the text meeting a letter, digit or quote of a value, or of another code's text.
std::vector<std::string> textsRunningIntoValues(const std::u16string& log,
                                                const logging::MessageTextMap& texts) {
  std::vector<std::string> problems;
  auto report = [&](std::size_t at, const char* what) {
    std::size_t from = at < 20 ? 0 : at - 20;
    problems.push_back(std::string(what) + ": " + encodeUtf8String(log.substr(from, 46)));
  };
  std::size_t previousEnd = std::u16string::npos;
  const std::u16string* previousText = nullptr;
  for (std::size_t at = log.find(u"{%]"); at != std::u16string::npos;
       at = log.find(u"{%]", at + 1)) {
    const std::u16string* text = texts.find(log.substr(at, 6));
    if (text == nullptr || text->empty()) {
      report(at, "no text");
      continue;
    }
    if (at == previousEnd) {
      if (previousText && isWordCharacter(previousText->back()) && isWordCharacter(text->front()))
        report(at, "two texts run together");
    } else if (at > 0 && (isWordCharacter(log[at - 1]) || log[at - 1] == u'"') &&
               isWordCharacter(text->front())) {
      report(at, "a value runs into the text");
    }
    const std::size_t end = at + 6;
    const bool codeFollows = log.compare(end, 3, u"{%]") == 0;
    if (!codeFollows && end < log.size() && isWordCharacter(text->back()) &&
        (isWordCharacter(log[end]) || log[end] == u'"')) {
      report(at, "the text runs into a value");
    }
    previousEnd = end;
    previousText = text;
  }
  return problems;
}

// The placeholder WARNINGs of a raw log ("{%]kQ3" to "{%]kQ5"; not those of other kinds), each
// message without its prefix.
std::set<std::string> placeholderWarnings(const std::string& log) {
  std::set<std::string> warnings;
  const std::string header = "| Level: WARNING |";
  for (std::size_t at = log.find(header); at != std::string::npos; at = log.find(header, at + 1)) {
    std::size_t text = log.find("]  ", log.find("\r\n", at)) + 3;
    std::string message = log.substr(text, log.find("\r\n", text) - text);
    if (message.starts_with("{%]kQ")) warnings.insert(message);
  }
  return warnings;
}

// The texts of the strings file, with their values in place, read as sentences: separators
// between texts and values, quotes around paths. Checked on the raw logs of real runs (an
// installation, a reinstallation, an uninstallation, runs that end early or fail), and on what
// the installer writes itself when it finds the strings file in its current directory. Every
// run's last record names its exit code and what it means, so that a support engineer reading a
// log sent in need not infer the outcome. Reading the settings reports the placeholders of no
// text: a run warns only of the texts it uses (the product name of the Add/Remove Programs
// entry, the reinstall question), here of the empty environment name they leave out.
TEST_F(InstallationFlowTest, ALogReadsAsSentences) {
  const std::string stringsBytes = readWholeFile(buildStringsFile());
  ASSERT_FALSE(stringsBytes.empty());
  const logging::MessageTextMap texts = logging::MessageTextMap::parse(
      reinterpret_cast<const std::uint8_t*>(stringsBytes.data()), stringsBytes.size(), u"strings");

  TempFolder raw, readable, copies;
  std::wstring failing = copies.file(L"QuillavonSetup.exe");
  ASSERT_TRUE(copyWithResource(installer(), failing, 10700,
                               std::string("\0\0\0\1a\0\0\0\0\0\0\0\0\xff\xff\xff\xff", 17)));
  struct Run {
    std::wstring program;
    const wchar_t* arguments;
    std::uint32_t exitCode;
    const char* meaning;
    std::set<std::string> warnings;
  };
  const std::string productName = "{%]kQ5{%]kQ6\"Farview HD\u2122 App\"";
  const std::string reinstall =
      "{%]kQ5{%]kQ6\"Farview HD\u2122 App is already installed. Reinstall?\"";
  const Run runs[] = {
      {installer(),
       L"-silent -accepteulaalways -installonly -logfile",
       3010,
       "{%]rE1",
       {productName}},
      {installer(),
       L"-silent -eulaaccepted:1404110.de -installonly -logfile",
       3010,
       "{%]rE1",
       {productName, reinstall}},
      {installer(), L"-uninstall -silent -accepteulaalways -logfile", 3010, "{%]rE1", {}},
      {installer(), L"-silent -logfile", 3020, "{%]rE3", {}},
      {failing, L"-silent -accepteulaalways -logfile", 3040, "{%]rE6", {}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(encodeUtf8String(win::fromWide(run.arguments)));
    // The reinstallation asks its question over an existing installation.
    if (exists(launcher())) {
      ASSERT_TRUE(writeWholeFile(installed(L"setup.xml"), "<setup/>"));
    }
    EXPECT_EQ(runProcess(L"\"" + run.program + L"\" " + run.arguments, 120000, raw.path()),
              run.exitCode);
    ::RemoveDirectoryW(installDir().c_str());
    const std::string bytes = takeLog(raw);
    std::u16string log = decodeUtf8(std::string_view(bytes));
    ASSERT_NE(log.find(u"{%]"), std::u16string::npos) << "no raw log";
    EXPECT_EQ(textsRunningIntoValues(log, texts), std::vector<std::string>{});
    const std::size_t last = bytes.rfind("]  #:");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(bytes.find("| Level: INFO |", last), std::string::npos) << bytes.substr(last);
    EXPECT_NE(bytes.find("]  {%]rE0" + std::to_string(run.exitCode) + run.meaning + "\r\n", last),
              std::string::npos)
        << bytes.substr(last);
    EXPECT_EQ(placeholderWarnings(bytes), run.warnings);
  }

  ASSERT_TRUE(::CopyFileW(buildStringsFile().c_str(),
                          readable.file(L"setupwinnative-1406191.strings").c_str(), FALSE));
  ASSERT_EQ(runProcess(L"\"" + installer() + L"\" -silent -accepteulaalways -installonly -logfile",
                       120000, readable.path()),
            3010u);
  const std::string installation = takeLog(readable);
  EXPECT_EQ(installation.find("{%]"), std::string::npos)
      << "codes left in the installer's own text";
  const std::string path = encodeUtf8String(win::fromWide(installed(L"eula.rtf").c_str()));
  for (const std::string& line : {"]  Wrote the payload file \"" + path + "\"\r\n",
                                  std::string("]  Settings: custom icons false, notice after "
                                              "uninstall false, record template <config/>\r\n"),
                                  std::string("]  The installation is complete\r\n"),
                                  std::string("]  The run ends with exit code 3010: success, the "
                                              "installation is complete or the uninstallation "
                                              "removed it\r\n")}) {
    EXPECT_NE(installation.find(line), std::string::npos) << line << "\n" << installation;
  }
  std::size_t language = installation.find("]  User language (id/primary/sub) ");
  ASSERT_NE(language, std::string::npos) << installation;
  std::string languageLine =
      installation.substr(language, installation.find('\r', language) - language);
  EXPECT_NE(languageLine.find(" matched by the language id "), std::string::npos) << languageLine;
  EXPECT_NE(languageLine.find("; chosen language en, licence code en, score "), std::string::npos)
      << languageLine;

  ASSERT_EQ(runProcess(L"\"" + installer() + L"\" -uninstall -silent -accepteulaalways -logfile",
                       120000, readable.path()),
            3010u);
  const std::string uninstallation = takeLog(readable);
  EXPECT_NE(uninstallation.find("]  Deleted \"" + path + "\"\r\n"), std::string::npos)
      << uninstallation;
  EXPECT_NE(uninstallation.find("]  The uninstallation is complete\r\n"), std::string::npos);
}

// Pieces of an installation that a removal finds without a product record or an installation
// directory, each one alone (another version or the client left it), all go. A removal that finds
// nothing writes its step records and no record about a piece that is not there.
TEST_F(InstallationFlowTest, StalePiecesWithoutARecordGoAndNothingThereLeavesNoRecords) {
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring classKey =
      classes + L"CLSID\\{" + std::wstring(win::wide(footprint::controlClassId(u""))) + L"}";
  const std::wstring protocol = classes + L"QUILLAVON";
  const std::wstring policy = win::wide(std::u16string(footprint::kElevationPolicyPath));
  const std::wstring& run = kRunKey;
  ASSERT_NO_FATAL_FAILURE(
      plantUserRegistrations({classKey + L"\\InprocServer32", protocol + L"\\shell\\open\\command",
                              policy, kUninstallKey, kProductKey + L"\\Other"}));
  // Links of the English and the German texts in the shared Start-menu folder, and on the desktop.
  const Environment release{L""};
  ASSERT_EQ(::SHCreateDirectoryExW(nullptr, release.startMenuFolder().c_str(), nullptr),
            ERROR_SUCCESS);
  const std::wstring links[] = {release.startMenuFolder() + L"\\" + release.uninstallLink(),
                                release.startMenuFolder() + L"\\Lizenz.lnk", release.desktopLink()};
  for (const std::wstring& link : links) ASSERT_TRUE(writeWholeFile(link, "link"));
  // The plug-in's second file without its entry, and a temporary file of the product.
  const std::wstring pluginFolder = shellFolder(CSIDL_APPDATA) + L"\\Mozilla\\Plugins";
  ASSERT_TRUE(::SHCreateDirectoryExW(nullptr, pluginFolder.c_str(), nullptr) == ERROR_SUCCESS ||
              exists(pluginFolder));
  ASSERT_TRUE(writeWholeFile(pluginFolder + L"\\npquillavon.xpt", "plug-in"));
  const std::wstring temp =
      shellFolder(CSIDL_LOCAL_APPDATA) + L"\\Quillavon\\Quillavon Streaming Services\\Temp";
  ASSERT_EQ(::SHCreateDirectoryExW(nullptr, temp.c_str(), nullptr), ERROR_SUCCESS);
  ASSERT_TRUE(writeWholeFile(temp + L"\\tmp-stale", "temporary"));

  EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
  for (const std::wstring& key : {classKey, protocol, policy, kUninstallKey, kProductKey})
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, key)) << encodeUtf8String(win::fromWide(key.c_str()));
  EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, classes + L"CLSID"));
  EXPECT_FALSE(stringValue(run, L"Quillavon Streaming Services"));
  for (const std::wstring& link : links)
    EXPECT_FALSE(exists(link)) << encodeUtf8String(win::fromWide(link.c_str()));
  EXPECT_FALSE(exists(release.startMenuFolder()));
  EXPECT_FALSE(exists(pluginFolder + L"\\npquillavon.xpt"));
  EXPECT_FALSE(exists(temp));

  TempFolder raw;
  ASSERT_EQ(runProcess(L"\"" + installer() + L"\" -uninstall -silent -accepteulaalways -logfile",
                       120000, raw.path()),
            3010u);
  const std::string log = takeLog(raw);
  // The steps: shortcuts, browser integration, registry entries, temporary folder.
  for (const char* step : {"{%]fl3", "{%]fl7", "{%]ixv", "{%]fl5"})
    EXPECT_NE(log.find(step), std::string::npos) << step;
  // Registry pieces that are not there: no failed open, delete or removal.
  for (const char* code : {"{%]yv2", "{%]nwK", "{%]SDr", "{%]Svo", "{%]14j", "{%]CL0", "{%]RAd"})
    EXPECT_EQ(log.find(code), std::string::npos) << code;
  // Files and folders that are not there: nothing to delete, and one folder not there to remove,
  // the installation directory, whose files all lie inside it.
  EXPECT_EQ(log.find("{%]kS6"), std::string::npos);
  const std::string directory = encodeUtf8String(win::fromWide(installDir().c_str()));
  const std::size_t notThere = log.find("{%]kT4");
  ASSERT_NE(notThere, std::string::npos);
  EXPECT_EQ(log.substr(notThere, log.find('\r', notThere) - notThere),
            "{%]kT4\"" + directory + "\"");
  EXPECT_EQ(log.find("{%]kT4", notThere + 1), std::string::npos);
}

}  // namespace
}  // namespace quil::test
