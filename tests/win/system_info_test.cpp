/*
 * Checks how a Windows version record is turned into a system name, a version text and a one-line
 * summary, and what is logged on the way. A table of hand-built records covers systems the test
 * machine does not run. The live record is then compared with values from the Windows API and with
 * texts put together here. Log output is captured by a recorder that has to exist before the call
 * it observes.
 */
#include "win/system_info.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/decimal_text.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/common/log_recorder.h"

namespace quil::win {
namespace {

// `system` labels a failure and is not compared. `name` and `summary` are the exact texts expected
// for `info`.
struct NameCase {
  const char* system;
  OsInfo info;
  std::u16string name;
  std::u16string summary;
};

// Builds a record with the platform id fixed at 2, which is why 2 is the fourth number of each
// version text in the table, as in 6.1.7601.2.
OsInfo os(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::u16string sp,
          std::uint8_t productType, std::uint16_t architecture, bool is64Bit) {
  return OsInfo{OsVersion{major, minor, build, 2, std::move(sp), productType, architecture},
                is64Bit};
}

constexpr std::uint8_t kServer = 3;

TEST(SystemInfoTest, NamesVersionTextsAndSummariesOfKnownSystems) {
  // Version 5.2 is shared by three rows, so product type and architecture decide: type 1 with
  // architecture 9 is XP Professional x64, type 3 is Server 2003 on either architecture. The
  // suffix " 64" appears for 64-bit Windows 7 and 8 but not for Vista. Versions 6.3, 10.0 and 5.3
  // give "Unknown Windows". An empty service pack still leaves the dot before it, as in
  // "6.1.7600.2.".
  const NameCase cases[] = {
      {"Windows 7 SP1 64-bit", os(6, 1, 7601, u"Service Pack 1", 1, 9, true), u"Windows 7 64",
       u"OS name: Windows 7 64, is 64-bit: true, version: 6.1.7601.2.Service Pack 1"},
      {"Windows 7 32-bit", os(6, 1, 7600, u"", 1, 0, false), u"Windows 7",
       u"OS name: Windows 7, is 64-bit: false, version: 6.1.7600.2."},
      {"Windows Server 2008 R2", os(6, 1, 7601, u"Service Pack 1", kServer, 9, true),
       u"Windows Server 2008 R2",
       u"OS name: Windows Server 2008 R2, is 64-bit: true, version: 6.1.7601.2.Service Pack 1"},
      {"Windows XP x64", os(5, 2, 3790, u"Service Pack 2", 1, 9, true),
       u"Windows XP Professional x64",
       u"OS name: Windows XP Professional x64, is 64-bit: true, version: 5.2.3790.2.Service Pack "
       u"2"},
      {"Windows Server 2003 x64", os(5, 2, 3790, u"Service Pack 2", kServer, 9, true),
       u"Windows Server 2003",
       u"OS name: Windows Server 2003, is 64-bit: true, version: 5.2.3790.2.Service Pack 2"},
      {"Windows Server 2003 32-bit", os(5, 2, 3790, u"", kServer, 0, false), u"Windows Server 2003",
       u"OS name: Windows Server 2003, is 64-bit: false, version: 5.2.3790.2."},
      {"Windows Vista 64-bit", os(6, 0, 6002, u"Service Pack 2", 1, 9, true), u"Windows Vista",
       u"OS name: Windows Vista, is 64-bit: true, version: 6.0.6002.2.Service Pack 2"},
      {"Windows Server 2008", os(6, 0, 6002, u"Service Pack 2", kServer, 0, false),
       u"Windows Server Longhorn",
       u"OS name: Windows Server Longhorn, is 64-bit: false, version: 6.0.6002.2.Service Pack 2"},
      {"Windows 8 64-bit", os(6, 2, 9200, u"", 1, 9, true), u"Windows 8 64",
       u"OS name: Windows 8 64, is 64-bit: true, version: 6.2.9200.2."},
      {"Windows Server 2012", os(6, 2, 9200, u"", kServer, 9, true), u"Windows Server 2012",
       u"OS name: Windows Server 2012, is 64-bit: true, version: 6.2.9200.2."},
      {"Windows 8.1 with its true version", os(6, 3, 9600, u"", 1, 9, true), u"Unknown Windows",
       u"OS name: Unknown Windows, is 64-bit: true, version: 6.3.9600.2."},
      {"Windows 10 with its true version", os(10, 0, 19045, u"", 1, 9, true), u"Unknown Windows",
       u"OS name: Unknown Windows, is 64-bit: true, version: 10.0.19045.2."},
      {"Windows 2000", os(5, 0, 2195, u"Service Pack 4", 1, 0, false), u"Windows 2000",
       u"OS name: Windows 2000, is 64-bit: false, version: 5.0.2195.2.Service Pack 4"},
      {"Windows XP", os(5, 1, 2600, u"Service Pack 3", 1, 0, false), u"Windows XP",
       u"OS name: Windows XP, is 64-bit: false, version: 5.1.2600.2.Service Pack 3"},
      {"a 5.3 that never was", os(5, 3, 1, u"", 1, 0, false), u"Unknown Windows",
       u"OS name: Unknown Windows, is 64-bit: false, version: 5.3.1.2."},
      {"Windows NT 4", os(4, 0, 1381, u"Service Pack 6", 1, 0, false), u"Windows NT",
       u"OS name: Windows NT, is 64-bit: false, version: 4.0.1381.2.Service Pack 6"},
  };
  for (const NameCase& c : cases) {
    // Both texts are checked without stopping at a mismatch, so one run reports every row that
    // differs.
    EXPECT_EQ(osName(c.info), c.name) << c.system;
    EXPECT_EQ(osSummary(c.info), c.summary) << c.system;
  }
}

TEST(SystemInfoTest, TheNameOf52IsPrecededByTheProductTypeAndArchitecture) {
  test::LogRecorder recorder;
  // The returned names are dropped here because the log is what counts. The second call, for 6.1,
  // must add no record.
  osName(os(5, 2, 3790, u"", 1, 9, true));
  osName(os(6, 1, 7601, u"", 1, 9, true));
  auto records = recorder.records();
  ASSERT_EQ(records.size(), 1u) << "only 5.2 logs";
  EXPECT_EQ(records[0].tag, msg::osNameTag);
  EXPECT_EQ(records[0].level, static_cast<std::uint32_t>(kLogInfo));
  // The digits are the product type 1 and the architecture 9 passed in above, each following its
  // label.
  EXPECT_EQ(records[0].message,
            (std::u16string(msg::productType) + u"1" + msg::processorArchitecture + u"9"));
}

TEST(SystemInfoTest, TheLiveSystemIsDescribedSanely) {
  // Held by reference on purpose: the address is compared at the end to show that a second call
  // returns the same object.
  const OsInfo& info = osInfo();
  const OsVersion& v = info.version;
  EXPECT_GE(v.major, 5u);
  EXPECT_LE(v.major, 10u);
  EXPECT_EQ(v.platformId, static_cast<std::uint32_t>(VER_PLATFORM_WIN32_NT));
  EXPECT_GT(v.build, 0u);
  // Bitness has to follow the processor architecture of the system, not the pointer size of this
  // program.
  EXPECT_EQ(info.is64Bit, v.processorArchitecture == kArchitectureX64)
      << "a 32-bit program sees 64-bit Windows through WOW64";
  std::u16string version = versionText(info);
  // The expected text is assembled apart from the code under test. The literal 2 agrees with the
  // platform id checked above, and the service pack follows the last dot even when it is empty.
  std::u16string start = decodeUtf8(std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                                    std::to_string(v.build) + ".2.");
  EXPECT_EQ(version, start + v.servicePack);
  EXPECT_EQ(osSummary(info), u"OS name: " + osName(info) + u", is 64-bit: " +
                                 (info.is64Bit ? u"true" : u"false") + u", version: " + version);
  EXPECT_NE(osName(info), u"");
  EXPECT_EQ(&osInfo(), &info) << "read once";
}

TEST(SystemInfoTest, StartUpLogsCodePageLanguageAndName) {
  // Installed before the start-up call, so that the record written by that call is caught.
  test::LogRecorder recorder;
  initSystemInfo();
  auto records = recorder.withTag(msg::systemInfoTag);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, static_cast<std::uint32_t>(kLogInfo));
  // The expected message is built from the same API calls on the same machine, so the test does
  // not depend on a particular code page or language.
  EXPECT_EQ(records[0].message,
            msg::ansiCodePage + decimalText(::GetACP()) + msg::userInterfaceLanguage +
                decimalText(::GetUserDefaultLangID()) + msg::operatingSystem + osName(osInfo()));
}

}  // namespace
}  // namespace quil::win
