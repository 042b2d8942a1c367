// The filter substitutes the texts of a log's messages as they lie on the disk, so its tests hold
// raw message codes, known ones and one that no strings file has.
#include "logging/sink_text_filter.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/message_codes.h"
#include "tests/common/log_recorder.h"
#include "tests/common/scratch_folder.h"

namespace quil::logging {
namespace {

using test::LogRecorder;

// A scratch folder that is the current directory while the test runs.
class StringsFolder : public ::testing::Test {
 protected:
  StringsFolder() {
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    previous_ = previous;
    ::SetCurrentDirectoryW(folder_.path().c_str());
  }
  ~StringsFolder() override { ::SetCurrentDirectoryW(previous_.c_str()); }
  void writeStrings(const std::string& bytes) {
    ASSERT_TRUE(test::writeWholeFile(folder_.file(L"setupwinnative-1406191.strings"), bytes));
  }
  test::TempFolder folder_;
  std::wstring previous_;
};

TEST_F(StringsFolder, TheSinkLoadsTheMapOnceFromTheCurrentDirectory) {
  writeStrings("\"{%]KYx\" = \"Deleted \";\r\n");
  LogRecorder recorder;
  SinkTextFilter filter(msg::logFileTag);
  const MessageTextMap* map = filter.get();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->apply(u"{%]KYxa.txt"), u"Deleted a.txt");
  EXPECT_EQ(filter.get(), map);
  EXPECT_TRUE(recorder.records().empty());
}

TEST_F(StringsFolder, AFailedLoadIsReportedOnceAndLeavesTheIdentity) {
  struct Case {
    const char* what;
    std::string file;  // empty: no strings file at all
    std::u16string message;
  } cases[] = {
      {"missing", "", u"[2] "},
      {"codes of different lengths", "\"{%]KYx\" = \"a\";\n\"{%]KY\" = \"b\";\n",
       u"setupwinnative-1406191.strings:2: Different lengths of codes"},
  };
  for (const Case& c : cases) {
    if (!c.file.empty()) writeStrings(c.file);
    LogRecorder recorder;
    SinkTextFilter filter(msg::consoleTag);
    EXPECT_EQ(filter.get(), nullptr) << c.what;
    EXPECT_EQ(filter.get(), nullptr) << c.what;
    auto records = recorder.records();
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(records[0].level, 15u);
    EXPECT_EQ(records[0].tag, msg::consoleTag);
    EXPECT_EQ(records[0].description, msg::stringsFileNotLoaded);
    EXPECT_TRUE(records[0].message.starts_with(c.message)) << c.what;
  }
}

TEST_F(StringsFolder, OnlyTheFirstTwoMebibytesAreRead) {
  std::string file = "\"{%]KYx\" = \"first\";\n// ";
  file.append(MessageTextMap::kMaxFileBytes - file.size() - 1, 'x');
  file += "\n\"{%]KYy\" = \"beyond\";\n";
  writeStrings(file);
  LogRecorder recorder;
  std::unique_ptr<MessageTextMap> map =
      loadStringsFile(u"setupwinnative-1406191.strings", msg::logFileTag);
  ASSERT_NE(map, nullptr);
  EXPECT_NE(map->find(msg::oldLogFileDeleted), nullptr);
  EXPECT_EQ(map->find(u"{%]KYy"), nullptr);
}

}  // namespace
}  // namespace quil::logging
