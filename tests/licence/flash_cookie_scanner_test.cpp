#include "licence/flash_cookie_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/log_recorder.h"
#include "logging/log_clock.h"
#include "support/message_codes.h"
#include "tests/licence/flash_fixture.h"
#include "win/shell_folders.h"

namespace quil::licence::test {
namespace {

using quil::test::LogRecorder;
using quil::test::RecordedLog;

const std::vector<std::u16string> kSites = {kSite};

std::vector<std::u16string> texts(const std::vector<PreAccEULA>& records) {
  std::vector<std::u16string> out;
  out.reserve(records.size());
  for (const PreAccEULA& record : records) out.push_back(record.toString());
  return out;
}

// The records whose message starts with `code`, each without the code.
std::vector<RecordedLog> withCode(const LogRecorder& recorder, std::u16string_view code) {
  std::vector<RecordedLog> found;
  // Each record is taken by value, because the code is cut from its message. Only a code at the
  // very start counts; one further on stays in the text, as {%]Le6 does in the check of the
  // accepted files.
  for (RecordedLog record : recorder.records()) {
    if (!record.message.starts_with(code)) continue;
    record.message.erase(0, code.size());
    found.push_back(record);
  }
  return found;
}

TEST(FlashCookieScannerTest, MissingStoresGiveNothingAndSaySo) {
  FlashStores stores;
  LogRecorder recorder;
  EXPECT_TRUE(stores.scanner().scan(kSites, nullptr).empty());
  std::vector<RecordedLog> missing = withCode(recorder, msg::flashStoreNotListed);
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_NE(missing[0].message.find(u"Macromedia\\Flash Player\\#SharedObjects"),
            std::u16string::npos);
  EXPECT_NE(missing[1].message.find(u"WritableRoot\\#SharedObjects"), std::u16string::npos);
  for (const RecordedLog& record : recorder.records()) EXPECT_EQ(record.level, kLogInfo);

  stores.withoutAppData = stores.withoutLocalAppData = true;
  recorder.clear();
  EXPECT_TRUE(stores.scanner().scan(kSites, nullptr).empty());
  EXPECT_EQ(withCode(recorder, msg::noFlashStoreShellFolder).size(), 2u);
  EXPECT_EQ(stores.lookups, (std::vector<int>{26, 28, 26, 28}));
}

TEST(FlashCookieScannerTest, WithoutCheckDirectoriesNothingIsLookedAt) {
  FlashStores stores;
  // A current, well-formed cookie, so that the empty result can only come from the empty list of
  // sites. The lookups stay empty as well: the scanner returns before it asks for a shell folder.
  FlashStores::write(stores.site(0, u"R1"), u"quileula_preacc_a.sol", cookie("E1", "U", kNow));
  EXPECT_TRUE(stores.scanner().scan({}, nullptr).empty());
  EXPECT_TRUE(stores.lookups.empty());
}

TEST(FlashCookieScannerTest, KeepsTheLastDayNewestFirst) {
  FlashStores stores;
  win::FilePath site = stores.site(0, u"R1");
  const std::int64_t cutOff = kNow - 24 * kHour;
  FlashStores::write(site, u"quileula_preacc_hour.sol", cookie("hour", "U1", kNow - kHour));
  FlashStores::write(site, u"quileula_preacc_old.sol", cookie("old", "U2", kNow - 25 * kHour));
  FlashStores::write(site, u"quileula_preacc_edge.sol", cookie("edge", "U3", cutOff));
  FlashStores::write(site, u"quileula_preacc_late.sol", cookie("late", "U4", cutOff - 1));
  FlashStores::write(site, u"quileula_preacc_next.sol", cookie("next", "U5", kNow + kHour));
  // Chrome's store is searched as well.
  FlashStores::write(stores.site(1, u"C1"), u"quileula_preacc_c.sol",
                     cookie("chrome", "U6", kNow - 2 * kHour));

  LogRecorder recorder;
  EXPECT_EQ(texts(stores.scanner().scan(kSites, nullptr)),
            (std::vector<std::u16string>{
                u"PreAccEULA[id:next,method:installerflashcookie,url:U5]",
                u"PreAccEULA[id:hour,method:installerflashcookie,url:U1]",
                u"PreAccEULA[id:chrome,method:installerflashcookie,url:U6]",
                u"PreAccEULA[id:edge,method:installerflashcookie,url:U3]",
            }));
  std::vector<RecordedLog> tooOld = withCode(recorder, msg::flashAcceptanceTooOld);
  ASSERT_EQ(tooOld.size(), 2u);
  std::vector<RecordedLog> accepted = withCode(recorder, msg::flashAcceptanceAccepted);
  ASSERT_EQ(accepted.size(), 4u);
  bool sawTime = false;
  for (const RecordedLog& record : accepted) {
    sawTime |= record.message.starts_with((std::u16string(u"2025-12-17 18:33:20.000") +
                                           msg::flashAcceptanceRecord + u"PreAccEULA[id:hour"));
  }
  EXPECT_TRUE(sawTime);
}

TEST(FlashCookieScannerTest, SearchesEachCheckDirectoryInEveryRoot) {
  FlashStores stores;
  for (const char16_t* install : {u"R1", u"R2"}) {
    for (const char16_t* site : {u"a.example", u"b.example"}) stores.site(0, install, site);
  }
  LogRecorder recorder;
  stores.scanner().scan({u"a.example", u"b.example"}, nullptr);
  std::vector<std::u16string> searched;
  for (const RecordedLog& record : withCode(recorder, msg::searchingFlashFolder)) {
    // The folder's path, in the quotes of the log message.
    ASSERT_TRUE(record.message.starts_with(u'"') && record.message.ends_with(u'"'));
    win::FilePath folder(record.message.substr(1, record.message.size() - 2));
    searched.push_back(folder.parent()->name().data() + std::u16string(u"/") +
                       std::u16string(folder.name()));
  }
  EXPECT_EQ(searched, (std::vector<std::u16string>{u"R1/a.example", u"R2/a.example",
                                                   u"R1/b.example", u"R2/b.example"}));
  ASSERT_EQ(withCode(recorder, msg::flashRoots).size(), 1u);
  EXPECT_EQ(withCode(recorder, msg::flashRoots)[0].message, u"2");
}

TEST(FlashCookieScannerTest, FollowsChainsOfHashFolders) {
  FlashStores stores;
  win::FilePath site = stores.site(0, u"R1");
  FlashStores::write(site, u"quileula_preacc_#\\a.sol", cookie("a", "Ua", kNow));
  FlashStores::write(site, u"quil#\\eula_preacc_#\\x.sol", cookie("x", "Ux", kNow - 1));
  // Left out: by the name filter, by the logical name, and a chain without a file.
  FlashStores::write(site, u"foo.sol", cookie("foo", "U", kNow));
  FlashStores::write(site, u"a#b#\\quileula_preacc_b.sol", cookie("b", "U", kNow));
  FlashStores::write(site, u"other#\\x.sol", cookie("other", "U", kNow));
  win::FilePath(site, u"quileula_preacc_e#").makeDirectory();

  LogRecorder recorder;
  EXPECT_EQ(texts(stores.scanner().scan(kSites, nullptr)),
            (std::vector<std::u16string>{
                u"PreAccEULA[id:a,method:installerflashcookie,url:Ua]",
                u"PreAccEULA[id:x,method:installerflashcookie,url:Ux]",
            }));
  std::vector<std::u16string> logical;
  for (const RecordedLog& record : withCode(recorder, msg::flashObjectName))
    logical.push_back(record.message);
  std::sort(logical.begin(), logical.end());
  EXPECT_EQ(logical, (std::vector<std::u16string>{u"otherx.sol", u"quileula_preacc_a.sol",
                                                  u"quileula_preacc_x.sol"}));
  ASSERT_EQ(withCode(recorder, msg::flashObjectOfOtherPageDropped).size(), 1u);
  EXPECT_EQ(withCode(recorder, msg::flashObjectOfOtherPageDropped)[0].message, u"otherx.sol");
  ASSERT_EQ(withCode(recorder, msg::flashFolderChainWithoutFile).size(), 1u);
  EXPECT_TRUE(withCode(recorder, msg::flashFolderChainWithoutFile)[0].message.ends_with(
      u"quileula_preacc_e#\""));
  // Every name of the site folder went past the filter.
  EXPECT_EQ(withCode(recorder, msg::flashEntryOfferedToFilter).size(), 6u);
}

TEST(FlashCookieScannerTest, BrokenFilesAreSkippedWithTheirMessage) {
  struct Broken {
    const char16_t* name;
    std::string bytes;
    const char16_t* message;  // how the logged error's message starts
  };
  const std::vector<Broken> broken = {
      {u"quileula_preacc_1.sol", "quilurl-U-quilend quiltimestamp-1-quilend",
       u"Found no quileulaid- value in flash cookie file. "},
      {u"quileula_preacc_2.sol", "quileulaid-E-quilend quiltimestamp-1-quilend",
       u"Found no quilurl- value in flash cookie file. "},
      {u"quileula_preacc_3.sol", "quileulaid-E-quilend quilurl-U-quilend",
       u"Found no quiltimestamp- value in flash cookie file. "},
      {u"quileula_preacc_4.sol", "quileulaid-E-quilend quilurl-U-quilend quiltimestamp-1",
       u"Found no matching -quilend to value quiltimestamp- in flash cookie file. "},
      {u"quileula_preacc_5.sol", "quileulaid-quilend quilurl-U-quilend quiltimestamp-1-quilend",
       u"The -quilend of value quileulaid- overlaps its marker"},
      {u"quileula_preacc_6.sol", "quileulaid-E-quilend quilurl-U-quilend quiltimestamp-x-quilend",
       u"Bad long 'x': "},
      {u"quileula_preacc_7.sol", "", u"Found no quileulaid- value in flash cookie file. "},
      // Bytes that are not UTF-8 do not hide the markers.
      {u"quileula_preacc_8.sol", "\xc3quileulaid-E-quilend\xff\xfe", u"Found no quilurl- value"},
  };
  FlashStores stores;
  win::FilePath site = stores.site(0, u"R1");
  for (const Broken& file : broken) FlashStores::write(site, file.name, file.bytes);
  FlashStores::write(site, u"quileula_preacc_9.sol", cookie("good", "U", kNow));
  // A folder where a file should be cannot be read.
  win::FilePath(site, u"quileula_preacc_dir").makeDirectory();

  LogRecorder recorder;
  EXPECT_EQ(
      texts(stores.scanner().scan(kSites, nullptr)),
      (std::vector<std::u16string>{u"PreAccEULA[id:good,method:installerflashcookie,url:U]"}));
  std::vector<RecordedLog> skipped = withCode(recorder, msg::flashCookieFileSkipped);
  ASSERT_EQ(skipped.size(), broken.size() + 1);
  for (const Broken& file : broken) {
    SCOPED_TRACE(ascii(file.name));
    bool found = false;
    for (const RecordedLog& record : skipped) {
      if (!record.message.ends_with(std::u16string(file.name) + u"\"")) continue;
      found = true;
      ASSERT_TRUE(record.description.has_value());
      EXPECT_TRUE(record.description->starts_with(file.message)) << ascii(*record.description);
      EXPECT_EQ(record.level, kLogInfo);
    }
    EXPECT_TRUE(found);
  }
}

TEST(FlashCookieScannerTest, ScannedFilesStayUnchanged) {
  FlashStores stores;
  win::FilePath site = stores.site(0, u"R1");
  // A plain file, one at the end of a chain and one that fails to parse. The second member is
  // filled with the file's bytes just before the scan.
  std::vector<std::pair<win::FilePath, std::string>> files = {
      {FlashStores::write(site, u"quileula_preacc_a.sol", cookie("a", "U", kNow)), {}},
      {FlashStores::write(site, u"quil#\\eula_preacc_#\\x.sol", cookie("x", "U", kNow)), {}},
      {FlashStores::write(site, u"quileula_preacc_b.sol", "quileulaid-"), {}},
  };
  for (auto& [file, bytes] : files) {
    // Moves the file time away from the present, so that any write by the scanner would show. The
    // cookies still count as current, because their age comes from the stamp in the text.
    ASSERT_TRUE(file.setLastModified(kNow - 5 * kHour));
    bytes = win::test::readWholeFile(file);
  }
  // The third file has a marker without a terminator and gives nothing.
  EXPECT_EQ(stores.scanner().scan(kSites, nullptr).size(), 2u);
  for (const auto& [file, bytes] : files) {
    EXPECT_EQ(win::test::readWholeFile(file), bytes);
    EXPECT_EQ(file.lastModified(), kNow - 5 * kHour);
  }
}

TEST(FlashCookieScannerTest, FilesBeyondTwoGibibytesAreTooLong) {
  win::test::TempFolderPath folder;
  win::FilePath file = folder.file(u"quileula_preacc_big.sol", "quileulaid-E-quilend");
  {
    HANDLE h = ::CreateFileW(win::wide(file.toString()), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    // One byte above the limit, the smallest length to be refused. Moving the end of the file sets
    // the length without writing that much data. The handle shares nothing, so it must be closed
    // before the reader opens the file.
    size.QuadPart = kFlashCookieMaxLength + 1;
    ASSERT_TRUE(::SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(::SetEndOfFile(h));
    ::CloseHandle(h);
  }
  try {
    readFlashCookieText(file);
    ADD_FAILURE() << "read a file above the limit";
  } catch (const IoError& error) {
    EXPECT_EQ(error.message(), u"File too long");
  }
  file.remove();
}

TEST(FlashCookieScannerTest, ReadsTheWholeFileLeniently) {
  win::test::TempFolderPath folder;
  // "\xc3\xa9" is a valid é, while the lone "\xe9" before the "-" is not valid UTF-8 and must
  // become U+FFFD instead of failing the read.
  std::string bytes = cookie("\xc3\xa9t\xe9", "U", 5);
  win::FilePath file = folder.file(u"c.sol", bytes);
  std::u16string text = readFlashCookieText(file);
  EXPECT_NE(text.find(u"quileulaid-\u00e9t\ufffd-quilend"), std::u16string::npos);
  // The two zero bytes that end the framing are still there, so the text is not cut at a NUL. The
  // framing also begins with one.
  EXPECT_TRUE(text.ends_with(u"quiltimestamp-5-quilend" + std::u16string(2, u'\0')));
  try {
    readFlashCookieText(folder / u"missing.sol");
    ADD_FAILURE() << "read a missing file";
  } catch (const WindowsIoError&) {
  }
}

// The real stores of the Wine user: the scanner finds them through the user's shell folders.
TEST(FlashCookieScannerTest, DefaultScannerLooksInTheUsersStores) {
  std::optional<std::u16string> appData = win::shellFolderPath(win::kFolderAppData);
  ASSERT_TRUE(appData.has_value());
  win::FilePath macromedia(win::FilePath(*appData), u"Macromedia");
  const bool existed = macromedia.exists();
  const std::u16string site = u"licence-test-" + std::u16string(u"site.example");
  win::FilePath folder(win::FilePath(win::FilePath(*appData), kFlashStores[0].relativePath),
                       u"TEST0001");
  FlashStores::write(win::FilePath(folder, site), u"quileula_preacc_t.sol",
                     cookie("T", "U", logging::systemTimeMillis()));
  std::vector<PreAccEULA> found = FlashCookieScanner().scan({site}, nullptr);
  quil::test::removeTree(std::wstring(win::wide((existed ? folder : macromedia).toString())));
  EXPECT_EQ(texts(found),
            (std::vector<std::u16string>{u"PreAccEULA[id:T,method:installerflashcookie,url:U]"}));
}

}  // namespace
}  // namespace quil::licence::test
