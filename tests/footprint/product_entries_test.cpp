/*
 * Checks the traces an installation leaves in the registry: the product record, the autostart
 * value and the entry in the list of installed programs. Most tests give the code a private key as
 * its root, write through a journal that is committed at once, and then compare the stored types
 * and bytes or read the record back. The autostart test uses the user's real Run key, and one test
 * passes a closed handle. Failures show in two ways: reading a broken record or removing a missing
 * product key throws, while the autostart and uninstall functions log a warning and return.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "footprint/product_record.h"
#include "footprint/registry_element_tree.h"
#include "footprint/uninstall_entry.h"
#include "support/errors.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/common/log_recorder.h"
#include "tests/common/printable_text.h"
#include "tests/win/registry_fixture.h"
#include "win/registry_value.h"
#include "win/system_error.h"

namespace quil::footprint {
namespace {

using win::test::TestRegistryKey;
using win::test::utf16Data;

using quil::test::narrow;

// The record or entry written through a journal that keeps it.
void writeRecord(std::u16string_view environment, const TestRegistryKey& test,
                 const XmlElement& record) {
  payload::InstallJournal journal;
  writeProductRecord(environment, test.key().get(), record, journal);
  journal.commit();
}

// Takes a bare HKEY so that a test can also pass a handle it has closed. The commit is reached
// even then, because writeUninstallEntry logs its failure instead of throwing.
void writeEntry(std::u16string_view launcher, const std::optional<std::u16string>& icon,
                std::u16string_view product, std::u16string_view display,
                const InstalledProgram& program, HKEY root) {
  payload::InstallJournal journal;
  writeUninstallEntry(launcher, icon, product, display, program, root, journal);
  journal.commit();
}

// The environment name is joined on with no separator, so INT gives "...ServicesINT". Keys written
// by earlier installations are found only while these strings stay exactly the same.
TEST(ProductNamesTest, EndWithTheEnvironmentName) {
  EXPECT_EQ(productName(u""), u"Quillavon Streaming Services");
  EXPECT_EQ(productName(u"TEST"), u"Quillavon Streaming ServicesTEST");
  EXPECT_EQ(productKeyPath(u""), u"Software\\Quillavon\\Quillavon Streaming Services");
  EXPECT_EQ(productKeyPath(u"INT"), u"Software\\Quillavon\\Quillavon Streaming ServicesINT");
  EXPECT_EQ(productRecordKeyPath(u"HEAD"),
            u"Software\\Quillavon\\Quillavon Streaming ServicesHEAD\\Demo Version");
  EXPECT_EQ(fallbackRecordKeyPath(u""),
            u"Software\\Quillavon\\Quillavon Streaming Services\\Beta Version");
}

// The attributes are set in alphabetical order, so the text expected after reading back is the
// same whether the registry lists values sorted or as written. The child element makes the record
// need a subkey as well.
XmlElementPtr sampleRecord() {
  XmlElementPtr record = XmlElement::make(u"config");
  record->setAttribute(u"Broadcaster", u"true");
  record->setAttribute(u"EulaAccepted", u"true");
  record->setAttribute(u"EulaId", u"eula-7");
  record->setAttribute(u"InstallDir", u"C:\\users\\me\\Application Data\\Quillavon\\x");
  record->setAttribute(u"Language", u"da");
  record->setAttribute(u"LauncherExe", u"QuillavonClient.exe");
  record->addChild(XmlElement::make(u"module"));
  return record;
}

// The per-user root of these tests is a private key, so nothing of a real installation is seen.
TEST(ProductRecordTest, WrittenUnderDemoVersionAndReadBackAsE) {
  TestRegistryKey test;
  XmlElementPtr record = sampleRecord();
  writeRecord(u"TEST", test, *record);
  // Spelled out instead of taken from productRecordKeyPath, so that a wrong path there cannot hide
  // by being used on both sides.
  const std::u16string recordPath =
      u"Software\\Quillavon\\Quillavon Streaming ServicesTEST\\Demo Version";
  EXPECT_TRUE(test.exists(recordPath));
  EXPECT_EQ(test.rawValue(recordPath, u"EulaId")->second, utf16Data(u"eula-7"));
  EXPECT_TRUE(test.exists(recordPath + u"\\00 module"));

  // The name of the root element is not stored: "config" is written and "e" comes back.
  XmlElementPtr read = readProductRecord(u"TEST", test.key());
  EXPECT_EQ(read->name(), u"e");
  EXPECT_EQ(narrow(read->toCompactString()),
            "<e Broadcaster=true EulaAccepted=true EulaId=eula-7 "
            "InstallDir=\"C:\\users\\me\\Application Data\\Quillavon\\x\" Language=da "
            "LauncherExe=QuillavonClient.exe><module/></>");

  // Another environment's record is another key.
  EXPECT_EQ(readProductRecord(u"", test.key()), nullptr);

  // A second write replaces the first.
  record->removeAttribute(u"Broadcaster");
  // The second write has to delete the stored Broadcaster value, not merely write the remaining
  // attributes over the old ones.
  writeRecord(u"TEST", test, *record);
  EXPECT_FALSE(readProductRecord(u"TEST", test.key())->hasAttribute(u"Broadcaster"));
}

TEST(ProductRecordTest, BetaVersionIsTheFallback) {
  TestRegistryKey test;
  const std::u16string product = u"Software\\Quillavon\\Quillavon Streaming Services";
  test.putText(product + u"\\Beta Version", u"InstallDir", u"C:\\beta");
  // "Beta Version" is used only while "Demo Version" is missing; two lines on, both exist and
  // "Demo Version" wins.
  EXPECT_EQ(readProductRecord(u"", test.key())->getAttribute(u"InstallDir", u""), u"C:\\beta");
  test.putText(product + u"\\Demo Version", u"InstallDir", u"C:\\demo");
  EXPECT_EQ(readProductRecord(u"", test.key())->getAttribute(u"InstallDir", u""), u"C:\\demo");
}

TEST(ProductRecordTest, FailuresOfReading) {
  TestRegistryKey test;
  // No record at all is no failure: a first installation finds none.
  EXPECT_EQ(readProductRecord(u"", test.key()), nullptr);
  // A broken "Demo Version" is not replaced by "Beta Version".
  const std::u16string product = u"Software\\Quillavon\\Quillavon Streaming Services";
  test.putText(product + u"\\Beta Version", u"InstallDir", u"C:\\beta");
  // One value that is not text makes the whole record unreadable. The error must reach the caller,
  // since falling back to "Beta Version" would hide the damage behind other data.
  test.putValue(product + u"\\Demo Version", u"Count", REG_DWORD, {1, 0, 0, 0});
  try {
    readProductRecord(u"", test.key());
    FAIL() << "no error";
  } catch (const IoError& error) {
    EXPECT_EQ(narrow(error.message()), "A registry entry did not have string type");
  }
}

TEST(ProductRecordTest, RemovingTheProductKeyRemovesBothRecords) {
  TestRegistryKey test;
  const std::u16string product = u"Software\\Quillavon\\Quillavon Streaming ServicesINT";
  writeRecord(u"INT", test, *sampleRecord());
  test.putText(product + u"\\Beta Version\\00 x", u"a", u"1");
  test.putText(product, u"other", u"1");
  // A neighbour whose key name is the beginning of the removed one. It must survive, as must the
  // parent key that both share.
  writeRecord(u"", test, *sampleRecord());
  removeProductKey(u"INT", test.key());
  EXPECT_FALSE(test.exists(product));
  EXPECT_TRUE(test.exists(u"Software\\Quillavon"));
  EXPECT_TRUE(test.exists(u"Software\\Quillavon\\Quillavon Streaming Services\\Demo Version"));
  // Removing a key that is already gone throws, unlike removeUninstallEntry, which only logs a
  // warning.
  EXPECT_THROW(removeProductKey(u"INT", test.key()), WindowsIoError);
}

// The autostart value lives in the real Run key of the user; the environment name makes the
// product name private to this test process.
TEST(AutostartTest, RemovesOnlyTheProductsValue) {
  const std::u16string environment =
      u"QuilTest-" + TestRegistryKey::number(::GetCurrentProcessId());
  const std::u16string valueName = productName(environment);
  HKEY run = nullptr;
  // RegCreateKeyExW opens the key if it exists and creates it otherwise, so the test also runs for
  // a user who has no Run key yet.
  ASSERT_EQ(
      ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &run, nullptr),
      ERROR_SUCCESS);
  const Bytes data = utf16Data(u"C:\\x\\QuillavonClient.exe");
  // Begins with the product's own value name, so a removal that matched by prefix would be caught.
  const std::u16string otherName = valueName + u" other";
  ::RegSetValueExW(run, win::wide(valueName), 0, REG_SZ, data.data(),
                   static_cast<DWORD>(data.size()));
  ::RegSetValueExW(run, win::wide(otherName), 0, REG_SZ, data.data(),
                   static_cast<DWORD>(data.size()));

  quil::test::LogRecorder recorder;
  removeAutostart(environment);
  EXPECT_TRUE(recorder.records().empty());
  const std::u16string runPath = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  EXPECT_FALSE(TestRegistryKey::rawValueAt(runPath, valueName));
  EXPECT_TRUE(TestRegistryKey::rawValueAt(runPath, otherName));

  // No value (the usual case): a marked warning, and the call returns.
  removeAutostart(environment);
  auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, 138u);
  EXPECT_EQ(records[0].tag, msg::autostartTag);
  // The message is the fixed text, the Windows error code in brackets and the system's text for
  // that code. Code 2 is ERROR_FILE_NOT_FOUND; its text is fetched at run time, so the test does
  // not depend on the system language.
  EXPECT_EQ(
      narrow(records[0].message),
      narrow((std::u16string(msg::autostartValueNotRemoved) + u"[2] ") + win::systemMessage(2)));

  ::RegDeleteValueW(run, win::wide(otherName));
  ::RegCloseKey(run);
}

// The write tests reach this key through the full product name, the removal test through the
// environment name TEST alone. Both must lead to the same place.
const std::u16string kEntryPath =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillavon Streaming ServicesTEST";

// Every value of the entry with its type and data, sorted by name (Wine lists values sorted,
// Windows in the order they were written).
std::vector<std::tuple<std::u16string, DWORD, Bytes>> entryValues(const TestRegistryKey& test) {
  std::vector<std::tuple<std::u16string, DWORD, Bytes>> values;
  win::RegistryKey key = openKey(test.key(), kEntryPath, KEY_READ);
  // valueName gives no name once the index is past the last value, which ends the loop.
  for (std::uint32_t index = 0;; ++index) {
    std::optional<std::u16string> name = valueName(key, index);
    if (!name) break;
    win::RegistryValue value = win::RegistryValue::read(key, *name);
    values.emplace_back(*name, value.type, value.data);
  }
  std::sort(values.begin(), values.end());
  return values;
}

TEST(UninstallEntryTest, EveryValueOfTheEntry) {
  const Bytes one = {1, 0, 0, 0};
  struct Case {
    const char* what;
    std::u16string launcher;
    std::optional<std::u16string> icon;
    std::u16string uninstall;
    std::u16string displayIcon;
    InstalledProgram program;
    Bytes size;  // EstimatedSize as stored
  };
  // The cases vary the quoting, the icon and the size. A path is quoted only if it contains a
  // space, and the launcher and the icon are judged separately: the last case has a bare launcher
  // and a quoted icon. Sizes are stored as little-endian DWORDs, so 259 = 0x103 becomes 03 01 00
  // 00. Zero is still written, and 0xFFFFFFFF is the largest value that fits.
  const std::vector<Case> cases = {
      {"path with spaces",
       u"C:\\Documents and Settings\\me\\QuillavonClient.exe",
       std::nullopt,
       u"\"C:\\Documents and Settings\\me\\QuillavonClient.exe\" -uninstall -launchrunonce:false",
       u"\"C:\\Documents and Settings\\me\\QuillavonClient.exe\"",
       {u"1406191", u"C:\\Documents and Settings\\me", 259, u"20240229",
        u"https://support.example/install"},
       {0x03, 0x01, 0, 0}},
      {"path without spaces",
       u"C:\\Q\\QuillavonClient.exe",
       std::nullopt,
       u"C:\\Q\\QuillavonClient.exe -uninstall -launchrunonce:false",
       u"C:\\Q\\QuillavonClient.exe",
       {u"1406191", u"C:\\Q", 0, u"19991231", std::nullopt},
       {0, 0, 0, 0}},
      {"custom icon",
       u"C:\\Q\\QuillavonClient.exe",
       u"C:\\Q dir\\custom.ico",
       u"C:\\Q\\QuillavonClient.exe -uninstall -launchrunonce:false",
       u"\"C:\\Q dir\\custom.ico\"",
       {u"2.0", u"C:\\Q", 0xFFFFFFFFu, u"20240101", u"http://q.example/"},
       {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new key for each case; otherwise the URLInfoAbout of the first case would still be there
    // in the second, which has no support page.
    TestRegistryKey test;
    quil::test::LogRecorder recorder;
    writeEntry(c.launcher, c.icon, u"Quillavon Streaming ServicesTEST",
               u"Quillavon Streaming Services TEST", c.program, test.key().get());
    EXPECT_TRUE(recorder.records().empty());
    auto values = entryValues(test);
    // Eleven values are always expected, and a twelfth, URLInfoAbout, only with a support page.
    // The order here is free, because both lists are sorted before they are compared.
    std::vector<std::tuple<std::u16string, DWORD, Bytes>> expected = {
        {u"DisplayName", REG_SZ, utf16Data(u"Quillavon Streaming Services TEST")},
        {u"UninstallString", REG_SZ, utf16Data(c.uninstall)},
        {u"Publisher", REG_SZ, utf16Data(u"Quillavon ApS")},
        {u"DisplayIcon", REG_SZ, utf16Data(c.displayIcon)},
        {u"NoRepair", REG_DWORD, one},
        {u"NoModify", REG_DWORD, one},
        {u"DisplayVersion", REG_SZ, utf16Data(c.program.version)},
        {u"InstallLocation", REG_SZ, utf16Data(c.program.location)},
        {u"EstimatedSize", REG_DWORD, c.size},
        {u"InstallDate", REG_SZ, utf16Data(c.program.installDate)},
        {u"QuietUninstallString", REG_SZ, utf16Data(c.uninstall + u" -silent -accepteulaalways")},
    };
    if (c.program.supportPage) {
      expected.emplace_back(u"URLInfoAbout", REG_SZ, utf16Data(*c.program.supportPage));
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(narrow(std::get<0>(values[i])), narrow(std::get<0>(expected[i])));
      EXPECT_EQ(std::get<1>(values[i]), std::get<1>(expected[i])) << i;
      // Compares text values in readable form first, for a clear failure message. The comparison
      // of raw bytes below is the strict one.
      if (std::get<1>(expected[i]) == REG_SZ) {
        EXPECT_EQ(narrow(win::RegistryValue{REG_SZ, std::get<2>(values[i])}.asString()),
                  narrow(win::RegistryValue{REG_SZ, std::get<2>(expected[i])}.asString()));
      }
      EXPECT_EQ(std::get<2>(values[i]), std::get<2>(expected[i])) << i;
    }
  }
}

// "yyyymmdd" of the local date: the date the system gives this process, before or after the call.
TEST(UninstallEntryTest, InstallDateIsTodaysLocalDate) {
  auto today = [] {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    // Large enough for any SYSTEMTIME: three WORDs of at most five digits and the terminator make
    // 16.
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return std::string(text);
  };
  // If midnight passes during the test, before may be 20240229 and after 20240301; either is then
  // a correct answer.
  std::string before = today();
  std::string date = narrow(localInstallDate());
  std::string after = today();
  EXPECT_TRUE(date == before || date == after) << date;
  EXPECT_EQ(date.size(), 8u);
}

TEST(UninstallEntryTest, AFailedWriteIsAWarning) {
  // A root that is no longer open: the entry cannot be created.
  HKEY closed = nullptr;
  // The handle is opened first so that its value was once a real key. Keep code that opens handles
  // out of the lines between the close and the write, since Windows may hand out the same value
  // again.
  ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &closed), ERROR_SUCCESS);
  ::RegCloseKey(closed);
  quil::test::LogRecorder recorder;
  writeEntry(u"C:\\Q\\QuillavonClient.exe", std::nullopt, u"Quillavon Streaming ServicesTEST",
             u"Quillavon", InstalledProgram{}, closed);
  auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, static_cast<std::uint32_t>(kLogWarning));
  EXPECT_EQ(records[0].tag, msg::registryEntriesTag);
  EXPECT_EQ(records[0].description, msg::uninstallEntryNotWritten);
  // Code 6 is ERROR_INVALID_HANDLE. Here the fixed text stands in the description and the message
  // starts with the code; the removal warning below has its fixed text in the message.
  EXPECT_EQ(narrow(records[0].message), narrow(u"[6] " + win::systemMessage(6)));
}

TEST(UninstallEntryTest, Removal) {
  TestRegistryKey test;
  const InstalledProgram program{u"1406191", u"C:\\Q", 1, u"20240101", u"https://q.example/"};
  writeEntry(u"C:\\Q\\QuillavonClient.exe", std::nullopt, u"Quillavon Streaming ServicesTEST",
             u"Quillavon", program, test.key().get());
  // The entry of the product without a suffix, whose key name is the beginning of the one removed;
  // it has to stay.
  writeEntry(u"C:\\Q\\QuillavonClient.exe", std::nullopt, u"Quillavon Streaming Services",
             u"Quillavon", program, test.key().get());
  quil::test::LogRecorder recorder;
  removeUninstallEntry(test.key(), u"TEST");
  EXPECT_TRUE(recorder.records().empty());
  EXPECT_FALSE(test.exists(kEntryPath));
  EXPECT_TRUE(test.exists(
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillavon Streaming Services"));

  // The entry is gone by now, so this call finds nothing to remove and must return normally after
  // one warning.
  removeUninstallEntry(test.key(), u"TEST");
  auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, static_cast<std::uint32_t>(kLogWarning));
  EXPECT_EQ(records[0].tag, msg::registryEntriesTag);
  EXPECT_EQ(
      narrow(records[0].message),
      narrow((std::u16string(msg::uninstallEntryNotRemoved) + u"[2] ") + win::systemMessage(2)));
}

}  // namespace
}  // namespace quil::footprint
