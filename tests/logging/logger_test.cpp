/*
 * Drives a Logger through calls, switches and threads, and judges it by what reaches a capturing
 * sink: which records arrive, their numbers and their fields. The fixture tests begin with logging
 * off and number 0, so the expected sequence numbers count from the first call of the test.
 * Records pass to the sink inside the log call, and an onWrite hook lets a test read or react to
 * them there. The last test works on the process-wide logger instead and so compares only
 * differences.
 */
#include "logging/logger.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <thread>

#include "logging/build_constants.h"
#include "support/date_format.h"
#include "support/decimal_text.h"
#include "support/message_codes.h"
#include "tests/logging/log_test_support.h"
#include "win/gc_memory.h"
#include "win/system_info.h"
#include "win/threads/quil_thread.h"

namespace quil::logging {
namespace {

using test::CapturingSink;

// A Logger of its own per test with a capturing sink in the file slot.
class LoggerTest : public ::testing::Test {
 protected:
  LoggerTest() {
    auto sink = std::make_unique<CapturingSink>();
    // The raw pointer is taken before the move, because the logger then owns the sink. It stays
    // usable for as long as logger_ keeps that sink.
    sink_ = sink.get();
    logger_.setFileSink(std::move(sink));
  }
  // Both switches are needed: with either one off, the sink gets nothing.
  void switchOn() {
    logger_.setFileOn(true);
    logger_.setEnabled(true);
  }
  Logger logger_;
  CapturingSink* sink_;
};

TEST_F(LoggerTest, CallsWhileDisabledConsumeSequenceNumbers) {
  logger_.writeHeader();  // the start-up header, made and dropped
  logger_.log(u"dropped", kLogInfo, u"t");
  EXPECT_TRUE(sink_->seen.empty());
  switchOn();
  logger_.log(u"kept", kLogInfo, u"t");
  ASSERT_EQ(sink_->seen.size(), 1u);
  // The header takes numbers 0 to 3 and the dropped call takes 4, so the first record that arrives
  // has 5.
  EXPECT_EQ(sink_->seen[0].sequence, 5);
  EXPECT_EQ(logger_.nextSequence(), 6);
}

TEST_F(LoggerTest, ASinkReceivesRecordsOnlyWhileItsFlagIsSet) {
  logger_.setEnabled(true);
  logger_.log(u"no flag", kLogInfo, u"t");
  logger_.setFileOn(true);
  logger_.log(u"flag", kLogInfo, u"t");
  logger_.setEnabled(false);
  logger_.log(u"disabled", kLogInfo, u"t");
  ASSERT_EQ(sink_->seen.size(), 1u);
  // "no flag" used up number 0 without reaching the sink, so the one record kept has number 1.
  EXPECT_EQ(sink_->seen[0].sequence, 1);
}

TEST_F(LoggerTest, RecordFieldsAreCutAtTheFirstLineBreak) {
  switchOn();
  LogRecord got;
  sink_->onWrite = [&](const LogRecord& record) { got = record; };
  // Only the tag is cut here. The description keeps its line break, and level 138 passes through
  // unchanged.
  logger_.log(u"m", u"two\nlines", 138, u"tag\nrest");
  EXPECT_EQ(got.tag, u"tag");
  EXPECT_EQ(got.description, u"two\nlines");
  EXPECT_EQ(got.level, 138u);
  EXPECT_EQ(got.thread.find(u'\n'), std::u16string::npos);
  EXPECT_EQ(got.context.find(u'\n'), std::u16string::npos);
  std::int64_t now = currentTimeMillis();
  EXPECT_LE(got.time, now);
  EXPECT_GT(got.time, now - 60000);
}

TEST_F(LoggerTest, SinksMayLogWhileTheyWrite) {
  switchOn();
  sink_->onWrite = [&](const LogRecord& record) {
    // The sink logs from inside its own write, so the logger must accept a nested call on the same
    // thread. The tag check ends the recursion, since the inner record logs nothing more. The sink
    // stores a record before it calls the hook, which puts "outer" first.
    if (record.tag == u"outer") logger_.log(u"nested", kLogDebug, u"inner");
  };
  logger_.log(u"first", kLogInfo, u"outer");
  ASSERT_EQ(sink_->seen.size(), 2u);
  EXPECT_EQ(sink_->seen[0].tag, u"outer");
  EXPECT_EQ(sink_->seen[1].tag, u"inner");
  EXPECT_EQ(sink_->seen[1].sequence, 1);
}

// The sink's vector has no lock of its own, so this also relies on the logger calling write for
// one record at a time.
TEST_F(LoggerTest, RacingThreadsGetUniqueNumbersWithoutGaps) {
  win::startMemoryManager();  // lets the threads register with the collector
  switchOn();
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) logger_.log(u"x", kLogDebug, u"race");
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<std::int64_t> numbers;
  for (const auto& seen : sink_->seen) numbers.push_back(seen.sequence);
  // With 4 * 500 = 2000 numbers, sorted, a match of each number with its index rules out both
  // duplicates and gaps. Arrival order is not checked.
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kThreads * kEach));
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); ++i)
    ASSERT_EQ(numbers[i], static_cast<std::int64_t>(i));
}

TEST_F(LoggerTest, HeaderRecords) {
  switchOn();
  logger_.writeHeader();
  ASSERT_EQ(sink_->seen.size(), 4u);
  for (const auto& seen : sink_->seen) {
    EXPECT_EQ(seen.tag, u"pinit");
    EXPECT_EQ(seen.level, 15u);
  }
  // Skips the head line of the file layout, then the "[tag label]  " prefix, and returns the first
  // message line. Searching for "]  " keeps it independent of the label's length.
  auto messageLine = [&](int i) {
    const std::u16string& text = sink_->seen[i].fileText;
    std::size_t start = text.find(u"\r\n") + 2;
    start = text.find(u"]  ", start) + 3;
    return text.substr(start, text.find(u"\r\n", start) - start);
  };
  const win::OsInfo& system = win::osInfo();
  EXPECT_EQ(
      messageLine(0),
      (std::u16string(msg::headerPlatform) + u"win32_i386_ansi" + msg::headerWindowsVersion) +
          win::versionText(system) + msg::headerProcessId + decimalText(::GetCurrentProcessId()) +
          (std::u16string(msg::headerRuntime) + u"QuilKiln 140619" + msg::headerHttpLog + u"NA"));
  std::u16string built = formatDate(buildTime(), kTimeZonePattern);
  EXPECT_TRUE(built.ends_with(u" GMT")) << testing::PrintToString(built);
  EXPECT_EQ(messageLine(1),
            (std::u16string(msg::headerInstaller) + msg::headerProgramName + msg::headerBuilt) +
                built + (std::u16string(msg::headerRelease) + msg::headerEnd));
  EXPECT_EQ(messageLine(2), obfuscationKeyLine());
  EXPECT_EQ(messageLine(3), msg::headerSystem + win::osSummary(system));
  EXPECT_TRUE(messageLine(3).starts_with((std::u16string(msg::headerSystem) + u"OS name: ")));
}

TEST_F(LoggerTest, RecordsCarryTheTaskNameAndContextLabel) {
  win::startMemoryManager();
  switchOn();
  std::vector<std::pair<std::u16string, std::u16string>> seen;
  sink_->onWrite = [&](const LogRecord& record) {
    seen.emplace_back(record.thread, record.context);
  };
  std::u16string taskName, taskLabel;
  win::threads::runHere([&] {
    // Read inside the task, to compare with what the logger finds on the same thread.
    taskName = win::threads::currentName();
    taskLabel = win::threads::currentLabel();
    logger_.log(u"in a task", kLogInfo, u"t");
  });
  // A plain std::thread has no label from the thread facility, so its record shows "defbr". The
  // join makes the record visible before seen is read.
  std::thread([&] { logger_.log(u"outside the thread facility", kLogInfo, u"t"); }).join();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(taskName.empty());
  EXPECT_EQ(seen[0].first, taskName);
  EXPECT_EQ(seen[0].second, taskLabel);
  EXPECT_EQ(seen[1].second, u"defbr");
}

TEST(LoggerInstallTest, TheProcessLoggerIsTheLogTarget) {
  installLogger();
  EXPECT_EQ(logTarget(), &logger());
  // Other tests may have used this logger already, so only the step of one is checked. Numbers
  // advance even while logging is off, so no sink is needed.
  std::int64_t before = logger().nextSequence();
  quil::log(u"through the interface", kLogDebug, u"t");
  EXPECT_EQ(logger().nextSequence(), before + 1);
}

}  // namespace
}  // namespace quil::logging
