#include "payload/archive/payload_archive.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace quil::payload::archive {
namespace {

struct Record {
  std::u16string name;
  std::int64_t time;
  std::string contents;
};

Bytes archiveOf(const std::vector<Record>& records) {
  QuilBuffer archive;
  for (const Record& r : records) {
    appendEntry(archive, r.name, r.time, Bytes(r.contents.begin(), r.contents.end()));
  }
  return archive.readAll();
}

TEST(PayloadArchiveTest, RecordsReadBackInOrderWithContentsInPlace) {
  const std::vector<Record> records = {
      {u"kvt-1401100-0-module.xml", 1389343846000, "<module/>"},
      {u"kvt-1401100-0-marker.txt", 1389343846123, ""},
      {u"eula.rtf", kNoPayloadTime, "{\\rtf1}"},
      {u"caf\u00e9-\u4f60\u597d.txt", -2, std::string(70000, 'x')},
  };
  const Bytes bytes = archiveOf(records);
  // Read where the bytes lie, as the installer reads its resource: contents point into them.
  PayloadArchive archive = openArchive(std::span<const std::uint8_t>(bytes));
  for (const Record& expected : records) {
    ASSERT_FALSE(archive.atEnd());
    PayloadEntry entry = archive.readEntry();
    EXPECT_EQ(entry.name, expected.name);
    EXPECT_EQ(entry.time, expected.time);
    ASSERT_EQ(entry.size, static_cast<std::int32_t>(expected.contents.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.contents), entry.size),
              expected.contents);
    EXPECT_GE(entry.contents, bytes.data());
    EXPECT_LE(entry.contents + entry.size, bytes.data() + bytes.size());
    archive.skipContents(entry);
  }
  EXPECT_TRUE(archive.atEnd());
  EXPECT_TRUE(openArchive(std::span<const std::uint8_t>()).atEnd());
}

TEST(PayloadArchiveTest, RecordLayoutIsBigEndianWithUtf8Name) {
  QuilBuffer archive;
  appendEntry(archive, u"\u00e9", 0x0102030405060708, Bytes{0xAA});
  EXPECT_EQ(archive.readAll(),
            (Bytes{0, 0, 0, 2, 0xC3, 0xA9, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1, 0xAA}));
}

TEST(PayloadArchiveTest, EmptyArchiveHasNoRecords) { EXPECT_TRUE(openArchive(Bytes()).atEnd()); }

TEST(PayloadArchiveTest, MalformedRecordsAreFormatErrors) {
  const Bytes good = archiveOf({{u"a.txt", 5, "abc"}});
  struct Case {
    const char* what;
    Bytes bytes;
    std::u16string message;
  };
  Bytes negativeSize = good;
  negativeSize[4 + 5 + 8] = 0xFF;  // size -> 0xFF000003
  Bytes largeSize = good;
  largeSize[4 + 5 + 8 + 3] = 4;  // 4 bytes announced, 3 present
  const Case cases[] = {
      {"negative name length", {0xFF, 0xFF, 0xFF, 0xFE}, u"readString in Quilbuffer: -2 < 0"},
      {"name with a folder part", archiveOf({{u"..\\evil.exe", 5, "abc"}}),
       u"Payload entry name is not a plain file name: ..\\evil.exe"},
      {"name with a drive", archiveOf({{u"C:x.dll", 5, ""}}),
       u"Payload entry name is not a plain file name: C:x.dll"},
      {"name with a stream", archiveOf({{u"a.txt:hidden", 5, ""}}),
       u"Payload entry name is not a plain file name: a.txt:hidden"},
      {"device name", archiveOf({{u"NUL.txt", 5, "abc"}}),
       u"Payload entry name is not a plain file name: NUL.txt"},
      {"name beyond the data", {0, 0, 0, 9, 'a'}, u"readString in Quilbuffer: 9 > 1"},
      {"time cut short", Bytes(good.begin(), good.begin() + 12),
       u"QuilBuffer not large enough (3) for readLong()"},
      {"size cut short", Bytes(good.begin(), good.begin() + 19),
       u"QuilBuffer not large enough (2) for readInt()"},
      {"negative size", negativeSize, u"Payload entry a.txt has the negative size -16777213"},
      {"size beyond the data", largeSize, u"Payload entry a.txt has 4 bytes, the archive only 3"},
      // The reader would have made "ab.dll" of it, and a stray byte vanishes.
      {"name that is not UTF-8",
       {0, 0, 0, 7, 'a', 0x80, 'b', '.', 'd', 'l', 'l', 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0},
       u"Payload entry name is not UTF-8: ab.dll"},
      {"name with an overlong letter",
       {0, 0, 0, 3, 0xC1, 0xA1, 'x', 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0},
       u"Payload entry name is not UTF-8: \uFFFDx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PayloadArchive archive = openArchive(c.bytes);
    try {
      archive.readEntry();
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_EQ(archive.remaining(), static_cast<std::int32_t>(c.bytes.size())) << "consumed";
  }
}

// The check before an installation reads the records' headers only and leaves the cursor where
// it was, whether the archive is sound or not.
TEST(PayloadArchiveTest, CheckingTheRecordsLeavesTheCursorInPlace) {
  Bytes sound = archiveOf({{u"kvt-1-0-module.xml", 1, "<module/>"}, {u"a.dll", 2, "MZ"}});
  PayloadArchive archive = openArchive(sound);
  EXPECT_EQ(archive.checkRecords(), (std::vector<std::u16string>{u"kvt-1-0-module.xml", u"a.dll"}));
  EXPECT_EQ(archive.remaining(), static_cast<std::int32_t>(sound.size()));
  EXPECT_EQ(archive.readEntry().name, u"kvt-1-0-module.xml");
  EXPECT_TRUE(openArchive(Bytes()).checkRecords().empty());

  // A malformed record anywhere, after sound ones: a bad name, then a size beyond the end.
  Bytes badName = archiveOf({{u"a.dll", 2, "MZ"}, {u"b.dll", 2, "MZ"}, {u"LPT1", 2, "xx"}});
  Bytes cutShort = archiveOf({{u"a.dll", 2, "MZ"}, {u"b.dll", 2, "MZ"}});
  cutShort.pop_back();
  for (const Bytes& bytes : {badName, cutShort}) {
    PayloadArchive malformed = openArchive(bytes);
    EXPECT_THROW(malformed.checkRecords(), FormatError);
    EXPECT_EQ(malformed.remaining(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(malformed.readEntry().name, u"a.dll");
  }
}

// Two records that Windows takes for one file: the second would overwrite the first, and the
// removal would know only one of them.
TEST(PayloadArchiveTest, NamesEqualButForCaseAreOneFile) {
  const struct {
    const char* what;
    std::vector<Record> records;
    std::u16string message;
  } cases[] = {
      {"ASCII",
       {{u"a.dll", 1, "1"}, {u"b.dll", 1, "2"}, {u"A.DLL", 1, "3"}},
       u"Payload entries a.dll and A.DLL name the same file"},
      {"Latin letters",
       {{u"\u00E4rger.txt", 1, ""}, {u"\u00C4RGER.TXT", 1, ""}},
       u"Payload entries \u00E4rger.txt and \u00C4RGER.TXT name the same file"},
      {"Greek and Cyrillic",
       {{u"\u03B1\u0436.dat", 1, ""}, {u"\u0391\u0416.dat", 1, ""}},
       u"Payload entries \u03B1\u0436.dat and \u0391\u0416.dat name the same file"},
      {"the first that repeats an earlier one",
       {{u"z.txt", 1, ""},
        {u"b.txt", 1, ""},
        {u"B.TXT", 1, ""},
        {u"Z.txt", 1, ""},
        {u"b.Txt", 1, ""}},
       u"Payload entries b.txt and B.TXT name the same file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = archiveOf(c.records);
    PayloadArchive archive = openArchive(bytes);
    try {
      archive.checkRecords();
      ADD_FAILURE() << "no error";
    } catch (const FormatError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
    EXPECT_EQ(archive.remaining(), static_cast<std::int32_t>(bytes.size()));
  }
  // Names that only look alike are different files.
  PayloadArchive distinct = openArchive(archiveOf({{u"stra\u00DFe.txt", 1, ""},
                                                   {u"STRASSE.TXT", 1, ""},
                                                   {u"i.txt", 1, ""},
                                                   {u"\u0130.txt", 1, ""}}));
  EXPECT_EQ(distinct.checkRecords().size(), 4u);
}

}  // namespace
}  // namespace quil::payload::archive
