#include "licence/pre_acceptance_sources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/log_recorder.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "support/xml_reader.h"
#include "tests/licence/flash_fixture.h"

namespace quil::licence::test {
namespace {

std::vector<std::u16string> texts(const std::vector<PreAccEULA>& records) {
  std::vector<std::u16string> out;
  out.reserve(records.size());
  for (const PreAccEULA& record : records) out.push_back(record.toString());
  return out;
}

TEST(PreAcceptanceSourcesTest, CommandLine) {
  struct Case {
    LicenceSwitches switches;
    const char16_t* record;  // null: no record
  };
  // The invoker is compared with its exact case. "applet" with a page gives installerapplet and
  // keeps the url, while "Applet" and "startmenu" count as a plain command line: installercmdline,
  // with the url dropped. A url without eulaAccepted gives no record.
  const std::vector<Case> cases = {
      {{}, nullptr},
      {{.invoker = u"applet", .eulaAcceptedUrl = u"U"}, nullptr},
      {{.eulaAccepted = u"X"}, u"PreAccEULA[id:X,method:installercmdline]"},
      {{.eulaAccepted = u""}, u"PreAccEULA[id:,method:installercmdline]"},
      {{.eulaAccepted = u"X", .invoker = u"applet", .eulaAcceptedUrl = u"http://p/a?b"},
       u"PreAccEULA[id:X,method:installerapplet,url:http://p/a?b]"},
      {{.eulaAccepted = u"X", .invoker = u"applet", .eulaAcceptedUrl = u""},
       u"PreAccEULA[id:X,method:installerapplet,url:]"},
      // The applet must name its page; without one nothing counts.
      {{.eulaAccepted = u"X", .invoker = u"applet"}, nullptr},
      {{.eulaAccepted = u"X", .invoker = u"Applet"}, u"PreAccEULA[id:X,method:installercmdline]"},
      {{.eulaAccepted = u"X", .invoker = u"startmenu", .eulaAcceptedUrl = u"U"},
       u"PreAccEULA[id:X,method:installercmdline]"},
      {{.eulaAccepted = u"X", .eulaAcceptedUrl = u"U"},
       u"PreAccEULA[id:X,method:installercmdline]"},
  };
  for (const Case& c : cases) {
    std::optional<PreAccEULA> record = commandLinePreAcceptance(c.switches);
    if (!c.record) {
      // The streamed text is built only when the check fails, so the empty optional is not
      // dereferenced in the passing case.
      EXPECT_FALSE(record.has_value()) << ascii(record->toString());
    } else {
      // Must be an ASSERT, because the next line dereferences the record. A failure therefore also
      // ends the loop and leaves the later cases untried.
      ASSERT_TRUE(record.has_value()) << ascii(c.record);
      EXPECT_EQ(record->toString(), c.record);
    }
  }
}

TEST(PreAcceptanceSourcesTest, CommandLineLogsTheSwitches) {
  quil::test::LogRecorder recorder;
  commandLinePreAcceptance({.eulaAccepted = u"X",
                            .invoker = u"applet",
                            .loggedText = u"{eulaaccepted:X, inv:applet, silent}"});
  std::vector<quil::test::RecordedLog> records = recorder.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].message,
            (std::u16string(msg::commandLineSwitches) + u"{eulaaccepted:X, inv:applet, silent}"));
  EXPECT_EQ(records[1].message, (std::u16string(msg::appletAcceptanceWithoutPageIgnored) + u"X"));
  EXPECT_EQ(records[1].level, kLogInfo);
}

TEST(PreAcceptanceSourcesTest, HardcodedEntriesCountOnlyWhenCleared) {
  XmlElementPtr element = XmlReader::parse(
      u"<preacceptedeula>"
      u"<hardcoded thisHasBeenClearedByMangement='TRUE' version='1406130.en'/>"
      u"<hardcoded version='1404110.de'/>"
      u"<hardcoded thisHasBeenClearedByMangement='yes' version='1203140.tr'/>"
      u"<hardcoded thisHasBeenClearedByMangement='true'/>"
      u"<other><hardcoded thisHasBeenClearedByMangement='true' version='nested'/></other>"
      u"<hardcoded thisHasBeenClearedByMangement='true' version='0810240.ko'/>"
      u"</preacceptedeula>");
  quil::test::LogRecorder recorder;
  EXPECT_EQ(texts(hardcodedPreAcceptances(*element)),
            (std::vector<std::u16string>{u"PreAccEULA[id:1406130.en,method:installerhardcoded]",
                                         u"PreAccEULA[id:0810240.ko,method:installerhardcoded]"}));
  std::vector<quil::test::RecordedLog> records = recorder.records();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].message, (std::u16string(msg::hardCodedLicenceEntries) + u"5"));
  EXPECT_EQ(records[2].message, (std::u16string(msg::hardCodedEntryNotClearedSkipped) +
                                 u"<hardcoded version=1404110.de />"));
  EXPECT_TRUE(records[4].message.starts_with(
      (std::u16string(msg::hardCodedEntryWithoutVersionSkipped) + u"<hardcoded")));
}

TEST(PreAcceptanceSourcesTest, CheckDirectoriesOfKindOphOnly) {
  XmlElementPtr element = XmlReader::parse(
      u"<preacceptedeula>"
      u"<check kind='oph' directory='a.example'/>"
      u"<check kind='OPH' directory='upper.example'/>"
      u"<check directory='nokind.example'/>"
      u"<check kind='oph'/>"
      u"<check kind='oph' directory='b.example'/>"
      u"</preacceptedeula>");
  quil::test::LogRecorder recorder;
  EXPECT_EQ(flashCheckDirectories(*element),
            (std::vector<std::u16string>{u"a.example", u"b.example"}));
  std::vector<quil::test::RecordedLog> records = recorder.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].message, (std::u16string(msg::flashCheckEntries) + u"5"));
  EXPECT_EQ(records[1].message,
            (std::u16string(msg::flashCheckWithoutDirectorySkipped) + u"<check kind=oph />"));
}

TEST(PreAcceptanceSourcesTest, GathersCommandLineThenHardcodedThenFlashNewestFirst) {
  FlashStores stores;
  win::FilePath site = stores.site(0, u"R1");
  // The older cookie is written first, so the order of writing alone would put F1 before F2.
  FlashStores::write(site, u"quileula_preacc_old.sol", cookie("F1", "U1", kNow - 2 * kHour));
  FlashStores::write(site, u"quileula_preacc_new.sol", cookie("F2", "U2", kNow - kHour));
  XmlElementPtr element = XmlReader::parse(
      u"<preacceptedeula><check kind='oph' directory='www.quillavon.example'/>"
      u"<hardcoded thisHasBeenClearedByMangement='true' version='H1'/>"
      u"<hardcoded thisHasBeenClearedByMangement='true' version='H2'/>"
      u"<hardcoded thisHasBeenClearedByMangement='true' version='X'/></preacceptedeula>");
  // The id X also stands in the element as a hardcoded entry. Both records are expected, so equal
  // ids from different sources are not merged.
  LicenceSwitches switches{.eulaAccepted = u"X"};
  // The check entry precedes the hardcoded ones in the element, yet Flash records come last: the
  // order goes by source, not by position in the XML. Leaving out the switches removes one of the
  // six records, hence the 5 below.
  EXPECT_EQ(texts(gatherPreAcceptances(&switches, nullptr, element, stores.scanner())),
            (std::vector<std::u16string>{
                u"PreAccEULA[id:X,method:installercmdline]",
                u"PreAccEULA[id:H1,method:installerhardcoded]",
                u"PreAccEULA[id:H2,method:installerhardcoded]",
                u"PreAccEULA[id:X,method:installerhardcoded]",
                u"PreAccEULA[id:F2,method:installerflashcookie,url:U2]",
                u"PreAccEULA[id:F1,method:installerflashcookie,url:U1]",
            }));

  // Without switches the command line is skipped.
  EXPECT_EQ(gatherPreAcceptances(nullptr, nullptr, element, stores.scanner()).size(), 5u);
}

TEST(PreAcceptanceSourcesTest, WithoutTheElementNoFlashFolderIsTouched) {
  FlashStores stores;
  // A cookie is put in place so that an unwanted search would have something to find.
  FlashStores::write(stores.site(0, u"R1"), u"quileula_preacc_a.sol", cookie("F", "U", kNow));
  LicenceSwitches switches{.eulaAccepted = u"X"};
  EXPECT_EQ(texts(gatherPreAcceptances(&switches, nullptr, nullptr, stores.scanner())),
            (std::vector<std::u16string>{u"PreAccEULA[id:X,method:installercmdline]"}));
  EXPECT_TRUE(gatherPreAcceptances(nullptr, nullptr, nullptr, stores.scanner()).empty());
  // Covers both calls above: without the element the scanner is not even asked for a folder.
  EXPECT_TRUE(stores.lookups.empty());
}

TEST(PreAcceptanceSourcesTest, ShippedSettingsCheckTheProductSite) {
  // QUIL_SOURCE must name the source tree. Without it the test fails rather than being skipped.
  const char* source = std::getenv("QUIL_SOURCE");
  ASSERT_NE(source, nullptr);
  // Each byte of the variable becomes one wide character without decoding, so the path has to be
  // plain ASCII.
  std::string bytes = quil::test::readWholeFile(std::wstring(source, source + std::strlen(source)) +
                                                L"\\content\\preacceptedeula.xml");
  ASSERT_FALSE(bytes.empty());
  XmlElementPtr element = XmlReader::parse(decodeUtf8(bytes));
  EXPECT_EQ(flashCheckDirectories(*element),
            (std::vector<std::u16string>{u"www.quillavon.example"}));
  EXPECT_TRUE(hardcodedPreAcceptances(*element).empty());
}

}  // namespace
}  // namespace quil::licence::test
