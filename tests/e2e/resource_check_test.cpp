// An installation changes nothing before it knows its resources are sound: a malformed payload
// record or a settings name that would not be one file of the installation ends the run with
// 3040 and leaves the previous installation as it was. Also what the resources hold in their
// order and times: each module's description before its files, a time out of range left alone.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/installation.h"
#include "common/scratch_folder.h"
#include "footprint/product_record.h"
#include "payload/archive/module_names.h"
#include "payload/archive/payload_archive.h"
#include "support/text_codecs.h"
#include "win/wide_text.h"

namespace quil::test {
namespace {

// One payload record with its own copy of name, time and bytes, so a test can change or reorder
// records and pack them again with archiveOf.
struct Record {
  std::u16string name;
  std::int64_t time;
  Bytes contents;
};

// Unpacks resource 10700 of the shipped installer in stored order, which the tests on record order
// and position rely on.
std::vector<Record> shippedRecords() {
  payload::archive::PayloadArchive archive = payload::archive::openArchive(shippedResource(10700));
  std::vector<Record> records;
  while (!archive.atEnd()) {
    payload::archive::PayloadEntry entry = archive.readEntry();
    records.push_back({entry.name, entry.time, Bytes(entry.contents, entry.contents + entry.size)});
    // Reading an entry yields its header and a view of its bytes; the archive must then be moved
    // past those bytes before the next entry can be read.
    archive.skipContents(entry);
  }
  return records;
}

QuilBuffer archiveOf(const std::vector<Record>& records) {
  QuilBuffer archive;
  for (const Record& r : records)
    payload::archive::appendEntry(archive, r.name, r.time, r.contents);
  return archive;
}

// What an installation consists of, to tell that a run left it as it was.
struct InstallationState {
  // Name to whole contents, so an added, missing or altered file makes two states unequal. Times
  // and attributes are not compared.
  std::map<std::wstring, std::string> files;
  std::optional<std::wstring> uninstallString;
  // Stays empty when there is no product record or reading it throws. SetUp insists on a filled
  // one, so a record lost or spoiled later compares as a change.
  std::u16string record;

  static InstallationState now() {
    InstallationState state;
    for (const std::wstring& name : namesIn(installDir()))
      state.files[name] = readWholeFile(installed(name));
    state.uninstallString = stringValue(kUninstallKey, L"UninstallString");
    try {
      if (XmlElementPtr record = footprint::readProductRecord(u"", HKEY_CURRENT_USER))
        state.record = record->toString();
    } catch (const Error&) {
    }
    return state;
  }
  bool operator==(const InstallationState&) const = default;
};

// Each test starts from a real installation made by the shipped installer, with its state noted
// for comparison after the run under test.
class ResourceCheckTest : public ReleaseEnvironmentTest {
 protected:
  void SetUp() override {
    ReleaseEnvironmentTest::SetUp();
    ASSERT_EQ(runInstaller(L"-silent -accepteulaalways -installonly"), 3010u);
    ASSERT_TRUE(writeWholeFile(installed(L"setup.xml"), "<setup/>"));  // the client's own
    before_ = InstallationState::now();
    // Two states without an entry or a record would compare equal, so both must be there before
    // "unchanged" means anything.
    ASSERT_TRUE(before_.uninstallString);
    ASSERT_FALSE(before_.record.empty());
    // The installation folder's parent is listed too, because a name such as ..\evil.exe would
    // land there, outside what InstallationState looks at.
    parentNames_ = namesIn(shellFolder(CSIDL_APPDATA) + L"\\Quillavon");
  }
  // A silent reinstallation with the copy ends with 3040 and changes nothing.
  void expectRefusedAndUntouched(const std::wstring& copy) {
    // A failed assertion here leaves only this helper; the caller's loop goes on with its next
    // case.
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(runCopy(copy, L"-silent -accepteulaalways -installonly"), 3040u);
    EXPECT_TRUE(InstallationState::now() == before_) << "the previous installation was changed";
    EXPECT_EQ(namesIn(shellFolder(CSIDL_APPDATA) + L"\\Quillavon"), parentNames_);
  }

  TempFolder folder_;
  // Taken once in SetUp and not renewed between cases, so each refused run is held to the same
  // first state.
  InstallationState before_;
  std::vector<std::wstring> parentNames_;
};

TEST_F(ResourceCheckTest, AMalformedPayloadRecordChangesNothing) {
  const std::vector<Record> shipped = shippedRecords();
  // The cases put the bad record after the third one, which needs three sound records before it
  // and should leave others behind it.
  ASSERT_GE(shipped.size(), 10u);
  struct Case {
    const char* what;
    std::function<void(QuilBuffer&)> append;  // after the first three sound records
  };
  // The inner lambda keeps its own copy of the name: the argument is a temporary that is gone by
  // the time the loop calls append. Time and contents are harmless, so only the name can be the
  // reason for a refusal.
  auto named = [](const std::u16string& name) {
    return [name](QuilBuffer& archive) {
      payload::archive::appendEntry(archive, name, 0, Bytes{'M', 'Z'});
    };
  };
  // Windows would not take these names as plain files of the folder: a device name counts even
  // with an extension, a colon starts a drive or a stream, and a final dot or space is dropped.
  // The control character's literal is in two pieces because \x01b would be read as the single
  // character 0x1B.
  const Case cases[] = {
      {"a name leading outside", named(u"..\\evil.exe")},
      {"a name with a folder", named(u"sub\\x.dll")},
      {"a drive", named(u"C:evil.dll")},
      {"a stream", named(u"kvt-1401100-0-module.xml:hidden")},
      {"a device", named(u"NUL.txt")},
      {"a device without extension", named(u"con")},
      {"a numbered device", named(u"LPT1.log")},
      {"a final dot", named(u"launcher.")},
      {"a final space", named(u"launcher ")},
      {"a control character", named(u"a\x01"
                                    u"b.dll")},
      {"a wildcard", named(u"a*.dll")},
      {"a negative name length", [](QuilBuffer& archive) { archive.writeInt(-2); }},
      {"a negative size",
       [](QuilBuffer& archive) {
         // Written field by field (name, time, size), since appendEntry takes real contents and so
         // cannot state a false size.
         archive.writePrefixedString(u"x.dll");
         archive.writeLong(0);
         archive.writeInt(-1);
       }},
      {"a size beyond the end",
       [](QuilBuffer& archive) {
         archive.writePrefixedString(u"x.dll");
         archive.writeLong(0);
         // 0x7FFFFF00 is positive, so a check for negative sizes alone lets it through. It is 255
         // below the largest 32-bit int, so adding an offset of 256 or more in that type would
         // overflow.
         archive.writeInt(0x7FFFFF00);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Records 0 to 2, then the bad one, then the rest from 3 on: looking only at the first or the
    // last record would not find it.
    QuilBuffer archive = archiveOf({shipped.begin(), shipped.begin() + 3});
    c.append(archive);
    for (std::size_t i = 3; i < shipped.size(); ++i)
      payload::archive::appendEntry(archive, shipped[i].name, shipped[i].time, shipped[i].contents);
    expectRefusedAndUntouched(installerWithPayload(folder_, archive.readAll()));
  }
  // The place where the first case's name leads when it is resolved from the installation folder.
  EXPECT_FALSE(exists(shellFolder(CSIDL_APPDATA) + L"\\Quillavon\\evil.exe"));
}

TEST_F(ResourceCheckTest, ASettingsNameThatIsNoPlainFileNameChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(payload::settings::SettingsDocument&)> change;
  };
  // Each case spoils one setting that becomes a file or folder name, so a refusal points to that
  // setting's check.
  const Case cases[] = {
      {"launcher outside the directory",
       [](payload::settings::SettingsDocument& d) { d.launcherName = u"..\\evil.exe"; }},
      {"launcher as a device",
       [](payload::settings::SettingsDocument& d) { d.launcherName = u"NUL.txt"; }},
      {"extra file outside",
       [](payload::settings::SettingsDocument& d) { d.extraFiles.emplace_back(u"..\\..\\x.txt"); }},
      {"extra file as a device",
       [](payload::settings::SettingsDocument& d) { d.extraFiles.emplace_back(u"COM1"); }},
      {"shortcut name",
       [](payload::settings::SettingsDocument& d) {
         d.shortcutNames.push_back({u"CON", u"a", u"b"});
       }},
      {"environment name with a folder part",
       [](payload::settings::SettingsDocument& d) { d.environmentName = u"\\..\\x"; }},
      {"start-menu text",
       [](payload::settings::SettingsDocument& d) {
         // The texts serve as shortcut names only with the shortcuts on. Every language block is
         // changed, so the case does not depend on the language the run picks.
         d.startMenuShortcuts = true;
         for (payload::settings::LanguageBlock& block : d.languages) {
           for (auto& [key, text] : block.texts) {
             if (key == u"StartMenuLicense") text = u"a:b";
           }
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefusedAndUntouched(installerWithSettings(folder_, c.change));
  }
}

// An uninstallation does not read the payload: one with a malformed payload still removes.
TEST_F(ResourceCheckTest, AnUninstallationDoesNotReadThePayload) {
  // Five bytes cannot hold even a record's 64-bit time, so any attempt to read this payload would
  // fail.
  std::wstring copy = installerWithPayload(folder_, Bytes{0, 0, 0, 9, 'x'});
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(runCopy(copy, L"-uninstall -silent -accepteulaalways"), 3010u);
  // The exit code alone would not show a removal, so the launcher and the product key must both be
  // gone.
  EXPECT_FALSE(exists(launcher()));
  EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, kProductKey));
}

TEST_F(ResourceCheckTest, APayloadTimeOutOfRangeLeavesTheTimeOfWriting) {
  std::vector<Record> records = shippedRecords();
  for (Record& record : records) {
    // Times are milliseconds since 1970, while a FILETIME counts 100 ns steps from 1601. INT64_MAX
    // overflows when multiplied by 10000; the other value is one millisecond before 1601 and would
    // give -10000 steps.
    if (record.name == u"QuillavonClient.exe") record.time = INT64_MAX;
    if (record.name == u"kvt-1401100-0-marker.txt") record.time = -11644473600001LL;
  }
  std::wstring copy = installerWithPayload(folder_, archiveOf(records).readAll());
  FILETIME start;
  ::GetSystemTimeAsFileTime(&start);
  // Turns the FILETIME into the payload's unit: 116444736000000000 steps / 10000 = 11644473600000
  // ms, less the same offset gives 0, the start of 1970.
  std::int64_t now =
      static_cast<std::int64_t>(
          (ULARGE_INTEGER{{start.dwLowDateTime, start.dwHighDateTime}}.QuadPart) / 10000) -
      11644473600000LL;
  // Unlike a bad name or size, a bad time is no reason to refuse the payload.
  ASSERT_EQ(runCopy(copy, L"-silent -accepteulaalways -installonly"), 3010u);
  for (const wchar_t* name : {L"QuillavonClient.exe", L"kvt-1401100-0-marker.txt"}) {
    // The margin is ten minutes either way, which leaves room for a slow run.
    EXPECT_GT(lastWriteMillis(installed(name)), now - 600000) << name;  // not 1969 or 1601
    EXPECT_LT(lastWriteMillis(installed(name)), now + 600000) << name;
  }
  // A record with a valid time still passes it on to its file, so the fallback touches only the
  // two changed ones.
  EXPECT_EQ(lastWriteMillis(installed(L"kvt-1401100-0-module.xml")), 1389343846000LL);
}

// The shipped payload names each module's description before its files, so an installation
// cut short after any record leaves what the next removal needs to find them: an uninstallation
// after the first records were written removes them all.
TEST_F(ResourceCheckTest, ModuleDescriptionsComeFirstSoThatACutShortInstallationIsRemoved) {
  const std::vector<Record> records = shippedRecords();
  // The modules whose description has been met so far; a module's file may only come once its
  // module is in here.
  std::vector<std::u16string> described;
  for (const Record& record : records) {
    std::optional<std::u16string> module = payload::archive::moduleIdentifier(record.name);
    // Records that belong to no module, for which the order does not matter.
    if (!module) continue;
    if (payload::archive::isModuleDescription(record.name)) {
      described.push_back(*module);
    } else {
      EXPECT_NE(std::find(described.begin(), described.end(), *module), described.end())
          << encodeUtf8String(record.name) << " comes before its module's description";
    }
  }
  // If no name were recognised as a module's, the loop above would pass without checking anything.
  ASSERT_FALSE(described.empty());

  // One cut soon after the start and one just before the end.
  for (std::size_t written : {std::size_t{2}, records.size() - 2}) {
    SCOPED_TRACE(written);
    // The full installation from SetUp, or what the previous pass left, must go first, or its
    // registry entries could help the removal.
    removeEverything();
    // CreateDirectoryW fails on an existing folder, so this also proves that the clean-up was
    // complete.
    ASSERT_TRUE(::CreateDirectoryW(installDir().c_str(), nullptr));
    for (std::size_t i = 0; i < written; ++i) {
      const Record& record = records[i];
      // Only files are written, with no registry record or entry, so the uninstallation has to
      // find them from the descriptions on disk.
      ASSERT_TRUE(writeWholeFile(installed(win::wide(record.name)),
                                 std::string(record.contents.begin(), record.contents.end())));
    }
    EXPECT_EQ(runInstaller(L"-uninstall -silent -accepteulaalways"), 3010u);
    // The folder can go only when it is empty, so one file the removal did not recognise would
    // fail this.
    EXPECT_FALSE(exists(installDir())) << "left: " << namesIn(installDir()).size() << " files";
  }
}

}  // namespace
}  // namespace quil::test
