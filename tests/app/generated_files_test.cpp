// The generated files as records of a payload archive: the accepted licence as UTF-8 and, for
// an internal build only, the group file with its byte-order mark.
#include "app/generated_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "payload/archive/payload_archive.h"

namespace quil::app {
namespace {

// Owns its name and bytes, so the results stay valid after the reader is gone.
struct Written {
  std::u16string name;
  std::int64_t time;
  std::string bytes;
};

std::vector<Written> records(QuilBuffer archive) {
  payload::archive::PayloadArchive reader(std::move(archive));
  std::vector<Written> out;
  while (!reader.atEnd()) {
    payload::archive::PayloadEntry entry = reader.readEntry();
    out.push_back({entry.name, entry.time,
                   std::string(reinterpret_cast<const char*>(entry.contents), entry.size)});
    reader.skipContents(entry);
  }
  return out;
}

TEST(GeneratedFilesTest, ReleaseBuildWritesOnlyTheLicence) {
  auto written = records(generatedArchive(u"{\\rtf1 Caf\u00e9 \u2122}", u""));
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].name, u"eula.rtf");
  EXPECT_EQ(written[0].time, -1);
  // The accented e (U+00E9) becomes two bytes, C3 A9, and the trade mark sign (U+2122) three, E2
  // 84 A2.
  EXPECT_EQ(written[0].bytes, "{\\rtf1 Caf\xc3\xa9 \xe2\x84\xa2}");
}

TEST(GeneratedFilesTest, InternalBuildAddsTheGroupFile) {
  for (std::u16string environment : {u"TEST", u"INT", u"HEAD"}) {
    // An empty licence still yields its record, with zero bytes, so the group file stays second.
    auto written = records(generatedArchive(u"", environment));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].name, u"eula.rtf");
    EXPECT_EQ(written[0].bytes, "");
    EXPECT_EQ(written[1].name, u"quillauncher-global.txt");
    EXPECT_EQ(written[1].time, -1);
    // The escape \xbf ends at the "g" because that is no hexadecimal digit; a text starting with a
    // to f would be absorbed into it.
    std::string expected =
        "\xef\xbb\xbfgroup:" + std::string(environment.begin(), environment.end()) + "\r\n";
    EXPECT_EQ(written[1].bytes, expected);
  }
}

}  // namespace
}  // namespace quil::app
