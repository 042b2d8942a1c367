#include "logging/log_file_writer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "logging/log_control.h"
#include "logging/logger.h"
#include "support/message_codes.h"
#include "support/text_codecs.h"
#include "tests/common/log_fixtures.h"

namespace quil::logging {
namespace {

using test::CapturingTarget;
using test::LogFolder;
using test::ManualClock;

constexpr std::int64_t kStart = 1425284130250;  // 2015-03-02 08:15:30.250 UTC
constexpr std::u16string_view kFirst = u"log_NORMAL_setupwinnative_a.txt";
constexpr std::u16string_view kSecond = u"log_NORMAL_setupwinnative_b.txt";

FileLogSettings settingsIn(const LogFolder& folder) {
  FileLogSettings settings;
  settings.enabled = true;
  settings.directory = folder.path();
  settings.noDate = true;
  return settings;
}

void writeLine(LogFileWriter& writer, std::u16string_view text, std::uint32_t level = kLogInfo) {
  writer.writeText(level, [&](std::u16string& out) { out += text; });
}

TEST(LogFileWriterTest, FirstFileCarriesTheStartTime) {
  LogFolder folder;
  ManualClock clock(kStart + 100);
  FileLogSettings settings = settingsIn(folder);
  settings.noDate = false;
  {
    LogFileWriter writer(settings, kStart, kStart + 2, nullptr);
    writeLine(writer, u"one \u00e9\u20ac");
  }
  const std::u16string name = u"log_NORMAL_setupwinnative_20150302_081530_1425284130250_a.txt";
  EXPECT_EQ(folder.names(), std::vector<std::u16string>{name});
  EXPECT_EQ(folder.read(name), "one \xc3\xa9\xe2\x82\xac\r\n");
}

// With `nodate` the first file of a run starts anew; the later ones are appended to.
TEST(LogFileWriterTest, NoDateTruncatesTheFirstFileAndAppendsToLaterOnes) {
  LogFolder folder;
  folder.makeFile(std::u16string(kFirst), "old first\r\n", kStart);
  folder.makeFile(std::u16string(kSecond), "old second\r\n", kStart);
  ManualClock clock(kStart);
  FileLogSettings settings = settingsIn(folder);
  settings.rotationSize = 10;
  {
    LogFileWriter writer(settings, kStart, kStart, nullptr);
    writeLine(writer, u"0123456789AB");  // exceeds the size: written whole, then the file closes
    EXPECT_EQ(writer.currentPath(), u"");
    clock.now += 1000;
    writeLine(writer, u"second");
    EXPECT_EQ(writer.currentPath(), folder.path() + std::u16string(kSecond));
  }
  EXPECT_EQ(folder.read(std::u16string(kFirst)), "0123456789AB\r\n");
  EXPECT_EQ(folder.read(std::u16string(kSecond)), "old second\r\nsecond\r\n");
}

TEST(LogFileWriterTest, RotationSizeZeroNeverRotates) {
  LogFolder folder;
  ManualClock clock(kStart);
  FileLogSettings settings = settingsIn(folder);
  settings.rotationSize = 0;
  {
    LogFileWriter writer(settings, kStart, kStart, nullptr);
    for (int i = 0; i < 200; ++i) writeLine(writer, std::u16string(100, u'x'));
    EXPECT_EQ(writer.rotationCounter(), 0);
  }
  EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"log_NORMAL_setupwinnative.txt"});
  EXPECT_EQ(folder.read(u"log_NORMAL_setupwinnative.txt").size(), 200u * 102u);
}

// The record that opens a rotated file comes first, then the header records.
TEST(LogFileWriterTest, HeaderAgainAtTheTopOfARotatedFile) {
  LogFolder folder;
  ManualClock clock(kStart);
  FileLogSettings settings = settingsIn(folder);
  settings.rotationSize = 5;
  LogFileWriter* self = nullptr;
  int headers = 0;
  LogFileWriter writer(settings, kStart, kStart, [&] {
    ++headers;
    writeLine(*self, u"header 1");
    writeLine(*self, u"header 2");
  });
  self = &writer;
  writeLine(writer, u"first record");
  EXPECT_EQ(headers, 0);
  writeLine(writer, u"second record");
  EXPECT_EQ(headers, 1);
  writer.close();
  writeLine(writer, u"after close");
  EXPECT_EQ(folder.read(std::u16string(kFirst)), "first record\r\n");
  // The header goes on in the new file; a header record that opens yet another file does not
  // start a header of its own.
  EXPECT_EQ(folder.read(std::u16string(kSecond)), "second record\r\nheader 1\r\n");
  EXPECT_EQ(folder.read(u"log_NORMAL_setupwinnative_c.txt"), "header 2\r\n");
  EXPECT_FALSE(folder.exists(u"log_NORMAL_setupwinnative_d.txt"));
}

TEST(LogFileWriterTest, RecordsAboveMaxLogLevelAreNotWritten) {
  LogFolder folder;
  ManualClock clock(kStart);
  FileLogSettings settings = settingsIn(folder);
  settings.maxLogLevel = 15;
  {
    LogFileWriter writer(settings, kStart, kStart, nullptr);
    writeLine(writer, u"debug", kLogDebug);
    writeLine(writer, u"info", kLogInfo);
    writeLine(writer, u"marked warning", kLogWarningMarked);  // severity 10
    writeLine(writer, u"", kLogInfo);                         // empty: nothing at all
  }
  EXPECT_EQ(folder.read(std::u16string(kFirst)), "info\r\nmarked warning\r\n");
}

// Written records stay in the output buffer until 10 ms have passed since the last flush, or the
// clock has stepped back.
TEST(LogFileWriterTest, FlushPolicy) {
  LogFolder folder;
  ManualClock clock(kStart);
  LogFileWriter writer(settingsIn(folder), kStart, kStart, nullptr);
  const std::u16string name(kFirst);
  writeLine(writer, u"a");
  EXPECT_EQ(folder.read(name), "a\r\n");
  clock.now += 9;
  writeLine(writer, u"b");
  EXPECT_EQ(folder.read(name), "a\r\n");
  clock.now += 1;
  writeLine(writer, u"c");
  EXPECT_EQ(folder.read(name), "a\r\nb\r\nc\r\n");
  clock.now -= 60000;
  writeLine(writer, u"d");
  EXPECT_EQ(folder.read(name), "a\r\nb\r\nc\r\nd\r\n");
  clock.now += 1;
  writeLine(writer, u"e");
  EXPECT_EQ(folder.read(name), "a\r\nb\r\nc\r\nd\r\n");
  writer.close();
  EXPECT_EQ(folder.read(name), "a\r\nb\r\nc\r\nd\r\ne\r\n");
}

// Text of the buffer's size or more goes out at once, after what the buffer held; smaller text
// waits in the buffer, which is written out first when the new text does not fit.
TEST(LogFileWriterTest, OutputBufferOf8100Bytes) {
  LogFolder folder;
  ManualClock clock(kStart);
  LogFileWriter writer(settingsIn(folder), kStart, kStart, nullptr);
  const std::u16string name(kFirst);
  writeLine(writer, u"flushed");
  writeLine(writer, u"small");  // within 10 ms of the flush: stays in the buffer
  EXPECT_EQ(folder.read(name), "flushed\r\n");
  std::u16string large(8100, u'L');
  writeLine(writer, large);
  EXPECT_EQ(folder.read(name), "flushed\r\nsmall\r\n" + std::string(8100, 'L') + "\r\n");
  std::u16string medium(5000, u'M');
  writeLine(writer, medium);
  EXPECT_EQ(folder.read(name).size(), 9 + 7 + 8102u);
  writeLine(writer, medium);  // does not fit behind the first: that one goes out
  EXPECT_EQ(folder.read(name).size(), 9 + 7 + 8102u + 5002u);
  writer.close();
  EXPECT_EQ(folder.read(name).size(), 9 + 7 + 8102u + 2 * 5002u);
}

// A first file that cannot be made even after creating the folder is reported once; later
// records try again, at most once a second.
TEST(LogFileWriterTest, FailedOpeningIsRetriedAtMostOnceASecond) {
  LogFolder folder;
  folder.makeFile(u"blocker", "a file where the log folder should be", kStart);
  ManualClock clock(kStart);
  FileLogSettings settings = settingsIn(folder);
  settings.directory = folder.path() + u"blocker\\logs\\";
  CapturingTarget target;
  LogFileWriter writer(settings, kStart, kStart, nullptr);
  auto failures = [&] {
    return std::count_if(target.records.begin(), target.records.end(), [](const auto& r) {
      return r.message.starts_with(msg::logFileNotOpened);
    });
  };
  ASSERT_EQ(target.records.size(), 1u);
  EXPECT_EQ(target.records[0].message,
            msg::logFileNotOpened + settings.directory +
                (std::u16string(u"log_NORMAL_setupwinnative_a.txt") + msg::logFileNotOpenedGoesOn));
  EXPECT_EQ(target.records[0].level, kLogInfo);
  EXPECT_EQ(target.records[0].tag, msg::logFileTag);

  // Make the folder possible: later openings create no folder, so make it here.
  std::u16string blocker = folder.path() + u"blocker";
  ASSERT_TRUE(::DeleteFileW(reinterpret_cast<const wchar_t*>(blocker.c_str())));
  ASSERT_TRUE(::CreateDirectoryW(reinterpret_cast<const wchar_t*>(blocker.c_str()), nullptr));
  ASSERT_TRUE(
      ::CreateDirectoryW(reinterpret_cast<const wchar_t*>((blocker + u"\\logs").c_str()), nullptr));
  clock.now += 999;
  writeLine(writer, u"lost");
  EXPECT_EQ(writer.currentPath(), u"");
  clock.now += 1;
  writeLine(writer, u"kept");
  EXPECT_EQ(writer.currentPath(), settings.directory + u"log_NORMAL_setupwinnative_a.txt");
  writer.close();
  EXPECT_EQ(folder.read(u"blocker\\logs\\log_NORMAL_setupwinnative_a.txt"), "kept\r\n");
  EXPECT_EQ(failures(), 1);
}

TEST(LogFileWriterTest, MissingFolderIsCreatedForTheFirstFile) {
  LogFolder folder;
  ManualClock clock(kStart);
  FileLogSettings settings = settingsIn(folder);
  settings.directory = folder.path() + u"deep\\er\\logs\\";
  {
    LogFileWriter writer(settings, kStart, kStart, nullptr);
    writeLine(writer, u"here");
  }
  EXPECT_EQ(folder.read(u"deep\\er\\logs\\log_NORMAL_setupwinnative_a.txt"), "here\r\n");
}

// Sends what the sinks report back into the writer, as the Logger does.
class ForwardingTarget : public LogTarget {
 public:
  ForwardingTarget() : previous_(logTarget()) { setLogTarget(this); }
  ~ForwardingTarget() override { setLogTarget(previous_); }
  // The writer that the records go on to, once it exists.
  void forwardTo(LogFileWriter* writer) { writer_ = writer; }
  void log(const LogValue& message, OptionalText, std::uint32_t level, OptionalText) override {
    if (writer_ && message.kind() == LogValue::Kind::kText) {
      std::u16string text(message.text());
      writer_->writeText(level, [&](std::u16string& out) { out += text; });
    }
  }

 private:
  LogFileWriter* writer_ = nullptr;
  LogTarget* previous_;
};

// Old files go before the new one is opened; what pruning reports does not enter a log file.
TEST(LogFileWriterTest, PrunesAtEachOpeningWithoutLoggingIntoTheFile) {
  LogFolder folder;
  for (int i = 0; i < 4; ++i) {
    folder.makeFile(u"log_NORMAL_client_" + std::u16string(1, u'0' + i) + u".txt", "x",
                    kStart - 10000 + i);
  }
  ManualClock clock(kStart);
  FileLogSettings settings = settingsIn(folder);
  settings.maxTotalFiles = 2;
  settings.rotationSize = 3;
  ForwardingTarget target;
  LogFileWriter writer(settings, kStart, kStart, nullptr);
  target.forwardTo(&writer);
  writeLine(writer, u"abcd");
  clock.now += 1000;
  writeLine(writer, u"efgh");
  writer.close();
  // First opening: 4 files, limit 2: two oldest go. Second: "_a" and two clients, one goes.
  EXPECT_EQ(folder.names(),
            (std::vector<std::u16string>{u"log_NORMAL_client_3.txt", std::u16string(kFirst),
                                         std::u16string(kSecond)}));
  EXPECT_EQ(folder.read(std::u16string(kFirst)), "abcd\r\n");
  EXPECT_EQ(folder.read(std::u16string(kSecond)), "efgh\r\n");
}

// The real Logger with the file sink: records in the file layout, the header after rotation.
TEST(LogFileWriterTest, LoggerWritesRecordsAndHeaderIntoRotatedFiles) {
  LogFolder folder;
  FileLogSettings settings = settingsIn(folder);
  settings.rotationSize = 300;
  Logger logger;
  logger.log(u"dropped while disabled", kLogInfo, u"t");
  applyLogSinks(logger, false, &settings);
  logger.log(u"first record " + std::u16string(200, u'x'), kLogInfo, u"tag");
  logger.log(u"second", kLogWarningMarked, u"tag");
  logger.close();
  logger.log(u"after close", kLogInfo, u"tag");
  std::string first = folder.read(std::u16string(kFirst));
  EXPECT_EQ(first.find("[{%]s/v    defbr"), 0u) << first;
  EXPECT_NE(first.find("#:1 | "), std::string::npos) << first;
  EXPECT_NE(first.find("first record"), std::string::npos) << first;
  EXPECT_EQ(first.find("second"), std::string::npos) << first;
  std::string rest;
  for (const std::u16string& name : folder.names()) {
    if (name != kFirst) rest += folder.read(name);
  }
  EXPECT_EQ(rest.find("[tag"), 0u) << rest;
  EXPECT_NE(rest.find("Level: WARNING"), std::string::npos) << rest;
  std::size_t key = rest.find("@#$ Log obfuscation key");
  EXPECT_NE(key, std::string::npos) << rest;
  EXPECT_LT(rest.find("second"), key);
  EXPECT_EQ(rest.find("after close"), std::string::npos);
}

}  // namespace
}  // namespace quil::logging

namespace quil::logging {
namespace {

// Keeps what the writer reports and hands it back to the writer, as the Logger would.
class ReportingTarget : public LogTarget {
 public:
  ReportingTarget() : previous_(logTarget()) { setLogTarget(this); }
  ~ReportingTarget() override { setLogTarget(previous_); }
  // The writer that the records go on to, once it exists.
  void forwardTo(LogFileWriter* writer) { writer_ = writer; }
  void log(const LogValue& message, OptionalText description, std::uint32_t level,
           OptionalText tag) override {
    test::CapturedRecord record;
    if (message.kind() == LogValue::Kind::kError) record.message = message.error()->message();
    if (message.kind() == LogValue::Kind::kText) record.message = message.text();
    record.description = description.value_or(u"");
    record.level = level;
    record.tag = tag.value_or(u"");
    records.push_back(record);
    if (writer_) {
      writer_->writeText(level, [&](std::u16string& out) { out += record.message; });
    }
  }
  std::vector<test::CapturedRecord> records;

 private:
  LogFileWriter* writer_ = nullptr;
  LogTarget* previous_;
};

// The log "folder" is the pipe namespace: the installer writes into a pipe whose reader goes
// away, so writing fails as it does on a failing disk.
TEST(LogFileWriterTest, WriteFailureIsReportedOnceAndNotIntoTheFailingFile) {
  const std::wstring pipeName = L"\\\\.\\pipe\\log_NORMAL_setupwinnative.txt";
  HANDLE server = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1,
                                     65536, 65536, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  // No strings file where the writer looks for one.
  LogFolder folder;
  wchar_t previousDirectory[MAX_PATH];
  ::GetCurrentDirectoryW(MAX_PATH, previousDirectory);
  ASSERT_TRUE(::SetCurrentDirectoryW(reinterpret_cast<const wchar_t*>(folder.path().c_str())));
  struct Restore {
    const wchar_t* directory;
    ~Restore() { ::SetCurrentDirectoryW(directory); }
  } restore{previousDirectory};
  ManualClock clock(kStart);
  FileLogSettings settings;
  settings.enabled = true;
  settings.directory = u"\\\\.\\pipe\\";
  settings.noDate = true;
  settings.rotationSize = 0;
  ReportingTarget target;
  LogFileWriter writer(settings, kStart, kStart, nullptr);
  target.forwardTo(&writer);
  ASSERT_EQ(writer.currentPath(), u"\\\\.\\pipe\\log_NORMAL_setupwinnative.txt");
  ::CloseHandle(server);
  target.records.clear();
  writeLine(writer, u"lost with the pipe");
  EXPECT_EQ(writer.currentPath(), u"");
  // The first record of the file first reports that the strings file is missing; writing that
  // report fails, and the failure is reported once, into no file.
  ASSERT_EQ(target.records.size(), 2u);
  EXPECT_TRUE(target.records[0].description.starts_with(msg::stringsFileNotLoaded));
  const test::CapturedRecord& warning = target.records[1];
  EXPECT_EQ(warning.level, kLogWarningMarked);
  EXPECT_EQ(warning.tag, msg::logFileTag);
  EXPECT_EQ(warning.description, (std::u16string(msg::logFileNotWritten) + u"0"));
  EXPECT_TRUE(warning.message.starts_with(u"["))
      << std::string(warning.message.begin(), warning.message.end());
  // The pipe is gone: later records find no file and report nothing more.
  clock.now += 1000;
  writeLine(writer, u"no file");
  EXPECT_EQ(writer.currentPath(), u"");
  EXPECT_EQ(target.records.size(), 2u);
}

// A flush of the operating system's buffers that fails once it is asked to, and says when.
struct FailingFlush {
  static inline HANDLE failed = nullptr;
  static bool flush(void*, std::uint32_t& error) {
    error = ERROR_IO_DEVICE;
    ::SetEvent(failed);
    return false;
  }
};

// A flush that failed on the flusher's thread drops the file as a failed write does: the next
// record reports it (never into that file) and goes into the next file.
TEST(LogFileWriterTest, AFailedFlushDropsTheFileAndTheNextRecordOpensAnother) {
  LogFolder folder;
  FailingFlush::failed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ManualClock clock(kStart);
  CapturingTarget target;
  LogFileWriter writer(settingsIn(folder), kStart, kStart, nullptr, &FailingFlush::flush);
  writeLine(writer, u"a");  // the first record is flushed
  ASSERT_EQ(::WaitForSingleObject(FailingFlush::failed, 10000), WAIT_OBJECT_0);
  ::Sleep(200);  // the flusher notes the failure right after the flush returned
  target.records.clear();
  writeLine(writer, u"b");
  ASSERT_EQ(target.records.size(), 1u);
  EXPECT_EQ(target.records[0].level, kLogWarningMarked);
  EXPECT_EQ(target.records[0].tag, msg::logFileTag);
  EXPECT_EQ(target.records[0].description, (std::u16string(msg::logFileNotWritten) + u"3"));
  EXPECT_TRUE(target.records[0].message.starts_with(u"[1117]"))
      << encodeUtf8String(target.records[0].message);
  EXPECT_EQ(writer.currentPath(), folder.path() + std::u16string(kSecond));
  writer.close();
  ::CloseHandle(FailingFlush::failed);
  EXPECT_EQ(folder.read(std::u16string(kFirst)), "a\r\n");
  EXPECT_EQ(folder.read(std::u16string(kSecond)), "b\r\n");
}

// Records flushed on the flusher's thread one after another, from two threads, and the rest
// of them at the close: all of them are in the file, each whole, in the order they were written.
TEST(LogFileWriterTest, FlushedRecordsAreCompleteAndInOrderAfterTheClose) {
  LogFolder folder;
  FileLogSettings settings = settingsIn(folder);
  settings.rotationSize = 0;
  std::string expected;
  {
    LogFileWriter writer(settings, kStart, kStart, nullptr);
    std::u16string text;
    for (int i = 0; i < 400; ++i) {
      text = u"record " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
             std::u16string(static_cast<std::size_t>(i * 37 % 3000), u'.');
      writeLine(writer, text);
      expected += encodeUtf8String(text) + "\r\n";
      if (i % 50 == 0) ::Sleep(11);  // the next record asks for a flush
    }
    writer.close();
  }
  EXPECT_EQ(folder.read(u"log_NORMAL_setupwinnative.txt"), expected);
}

}  // namespace
}  // namespace quil::logging
