/*
 * Checks which old log files pruning picks and what it does to a real folder. The first tests hand
 * choosePrunedFiles a list in memory, ordered oldest first, and compare the names it returns. The
 * later ones call pruneLogFiles, which finds the files on disk, deletes them and reports through
 * the process's log target, where a capturing target collects the records. The last test also
 * replaces the shared log clock and has to put the old one back.
 */
#include "logging/log_pruning.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "support/message_codes.h"
#include "tests/common/log_fixtures.h"

namespace quil::logging {
namespace {

using test::CapturingTarget;
using test::LogFolder;

// Only rotationCount is tied to names that start like this; the two total limits also count the
// files of other programs.
constexpr std::u16string_view kOurs = u"log_NORMAL_setupwinnative";
constexpr std::int64_t kDay = 86400000;
constexpr std::int64_t kBase = 1600000000000;

// Keeps the order of the entries, so a comparison also checks the order of deletion.
std::vector<std::u16string> namesOf(const std::vector<LogFileEntry>& entries) {
  std::vector<std::u16string> names;
  names.reserve(entries.size());
  for (const LogFileEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// Only maxTotalFiles has to be turned off with -1, as it starts at 1000 while the other limits
// start off.
FileLogSettings noLimits() {
  FileLogSettings settings;
  settings.maxTotalFiles = -1;
  return settings;
}

// Five files, oldest first: two of another program between ours.
std::vector<LogFileEntry> mixedFolder() {
  // Added up from the newest file, the sizes give 500, 900, 1200, 1400 and 1500, the sums that the
  // maxTotalSize cases build on.
  return {{u"log_NORMAL_setupwinnative_1_a.txt", kBase, 100},
          {u"log_NORMAL_client_1_a.txt", kBase + 1, 200},
          {u"log_NORMAL_setupwinnative_2_a.txt", kBase + 2, 300},
          {u"log_NORMAL_client_2_a.txt", kBase + 3, 400},
          {u"log_NORMAL_setupwinnative_3_a.txt", kBase + 4, 500}};
}

TEST(ChoosePrunedFilesTest, Limits) {
  struct Case {
    const char* what;
    std::int32_t rotationCount;
    std::int32_t maxTotalFiles;
    std::int64_t maxTotalSize;
    // Order matters: the rotationCount pass lists its files newest first, and the total limits
    // then list theirs oldest first.
    std::vector<std::u16string> deleted;
  };
  // The size limit adds up from the newest file and still keeps the one that crosses it. With
  // 1000, two files make 900, the third is kept at 1200 and the two oldest go. With 1200 the third
  // only reaches the limit, so the fourth is kept too, at 1400, and one file goes. With both
  // counts set, rotationCount 1 leaves three files, so maxTotalFiles 2 takes just one more.
  const Case cases[] = {
      {"no limits", -1, -1, -1, {}},
      {"rotationcount 0 deletes all of ours, newest first",
       0,
       -1,
       -1,
       {u"log_NORMAL_setupwinnative_3_a.txt", u"log_NORMAL_setupwinnative_2_a.txt",
        u"log_NORMAL_setupwinnative_1_a.txt"}},
      {"rotationcount 2 keeps the two newest of ours",
       2,
       -1,
       -1,
       {u"log_NORMAL_setupwinnative_1_a.txt"}},
      {"maxtotalfiles 0 deletes everything",
       -1,
       0,
       -1,
       {u"log_NORMAL_setupwinnative_1_a.txt", u"log_NORMAL_client_1_a.txt",
        u"log_NORMAL_setupwinnative_2_a.txt", u"log_NORMAL_client_2_a.txt",
        u"log_NORMAL_setupwinnative_3_a.txt"}},
      {"maxtotalfiles 3 of 5 deletes the two oldest",
       -1,
       3,
       -1,
       {u"log_NORMAL_setupwinnative_1_a.txt", u"log_NORMAL_client_1_a.txt"}},
      {"maxtotalfiles counts what the first pass left",
       1,
       2,
       -1,
       {u"log_NORMAL_setupwinnative_2_a.txt", u"log_NORMAL_setupwinnative_1_a.txt",
        u"log_NORMAL_client_1_a.txt"}},
      {"maxtotalsize below the newest keeps only the newest",
       -1,
       -1,
       10,
       {u"log_NORMAL_setupwinnative_1_a.txt", u"log_NORMAL_client_1_a.txt",
        u"log_NORMAL_setupwinnative_2_a.txt", u"log_NORMAL_client_2_a.txt"}},
      {"maxtotalsize keeps the file that crosses the limit",
       -1,
       -1,
       1000,
       {u"log_NORMAL_setupwinnative_1_a.txt", u"log_NORMAL_client_1_a.txt"}},
      {"maxtotalsize exactly reached is within the limit",
       -1,
       -1,
       1200,
       {u"log_NORMAL_setupwinnative_1_a.txt"}},
      {"maxtotalsize 1500 covers all", -1, -1, 1500, {}},
      {"maxtotalsize 0 keeps the newest",
       -1,
       -1,
       0,
       {u"log_NORMAL_setupwinnative_1_a.txt", u"log_NORMAL_client_1_a.txt",
        u"log_NORMAL_setupwinnative_2_a.txt", u"log_NORMAL_client_2_a.txt"}},
  };
  for (const Case& c : cases) {
    FileLogSettings settings;
    settings.rotationCount = c.rotationCount;
    settings.maxTotalFiles = c.maxTotalFiles;
    settings.maxTotalSize = c.maxTotalSize;
    EXPECT_EQ(namesOf(choosePrunedFiles(mixedFolder(), kOurs, settings)), c.deleted) << c.what;
  }
}

// Names only break a tie in time. Of the two files at kBase, z comes before aa, where plain text
// order would put aa first; the file ending in a is last because it is 1 ms newer.
TEST(SortOldestFirstTest, TimeThenNameSegments) {
  std::vector<LogFileEntry> entries = {{u"log_NORMAL_s_aa.txt", kBase, 0},
                                       {u"log_NORMAL_s_z.txt", kBase, 0},
                                       {u"log_NORMAL_s_b.txt", kBase - 1, 0},
                                       {u"log_NORMAL_s_a.txt", kBase + 1, 0}};
  sortOldestFirst(entries);
  EXPECT_EQ(namesOf(entries),
            (std::vector<std::u16string>{u"log_NORMAL_s_b.txt", u"log_NORMAL_s_z.txt",
                                         u"log_NORMAL_s_aa.txt", u"log_NORMAL_s_a.txt"}));
}

// The real folder: ages from the file system, deletions reported, other files untouched.
TEST(PruneLogFilesTest, DeletesOldestFilesOfTheFolder) {
  LogFolder folder;
  folder.makeFile(u"log_NORMAL_setupwinnative_1_a.txt", "1", kBase - 5 * kDay);
  folder.makeFile(u"log_NORMAL_client_1_a.txt", "2", kBase - 4 * kDay);
  folder.makeFile(u"log_NORMAL_setupwinnative_2_a.txt", "3", kBase - 3 * kDay);
  folder.makeFile(u"log_NORMAL_setupwinnative_2_b.txt", "4", kBase - 2 * kDay);
  folder.makeFile(u"log_NORMAL_client_2_a.txt", "5", kBase - 1 * kDay);
  // This file and the next are the oldest of all, yet they stay: a different name start or
  // extension keeps them out of the count.
  folder.makeFile(u"log_OTHER_setupwinnative_1_a.txt", "6", kBase - 9 * kDay);
  folder.makeFile(u"log_NORMAL_setupwinnative_1_a.log", "7", kBase - 9 * kDay);
  FileLogSettings settings;
  settings.maxTotalFiles = 3;
  CapturingTarget target;
  // The first part and the extension select the files that the totals count, client files
  // included. The first two parts joined are the name start of our own files, the same text as
  // kOurs.
  pruneLogFiles(settings, folder.path(), u"log_NORMAL", u"_setupwinnative", u".txt");
  EXPECT_EQ(folder.names(),
            (std::vector<std::u16string>{
                u"log_NORMAL_client_2_a.txt", u"log_NORMAL_setupwinnative_1_a.log",
                u"log_NORMAL_setupwinnative_2_a.txt", u"log_NORMAL_setupwinnative_2_b.txt",
                u"log_OTHER_setupwinnative_1_a.txt"}));
  ASSERT_EQ(target.records.size(), 2u);
  EXPECT_EQ(target.records[0].message,
            (std::u16string(msg::oldLogFileDeleted) + u"log_NORMAL_setupwinnative_1_a.txt"));
  EXPECT_EQ(target.records[0].level, kLogDebug);
  EXPECT_EQ(target.records[0].tag, msg::logPruningTag);
  EXPECT_EQ(target.records[1].message,
            (std::u16string(msg::oldLogFileDeleted) + u"log_NORMAL_client_1_a.txt"));
}

TEST(PruneLogFilesTest, SizesFromTheFileSystem) {
  LogFolder folder;
  folder.makeFile(u"log_NORMAL_setupwinnative_1_a.txt", std::string(300, 'x'), kBase - 3 * kDay);
  folder.makeFile(u"log_NORMAL_setupwinnative_2_a.txt", std::string(300, 'x'), kBase - 2 * kDay);
  folder.makeFile(u"log_NORMAL_setupwinnative_3_a.txt", std::string(300, 'x'), kBase - 1 * kDay);
  FileLogSettings settings = noLimits();
  // From the newest, the sums are 300 and 600: the second file crosses 500 and stays, and the
  // oldest goes.
  settings.maxTotalSize = 500;
  pruneLogFiles(settings, folder.path(), u"log_NORMAL", u"_setupwinnative", u".txt");
  EXPECT_EQ(folder.names(), (std::vector<std::u16string>{u"log_NORMAL_setupwinnative_2_a.txt",
                                                         u"log_NORMAL_setupwinnative_3_a.txt"}));
}

TEST(PruneLogFilesTest, FailuresAreReportedAndTheRestGoesOn) {
  LogFolder folder;
  folder.makeFile(u"log_NORMAL_setupwinnative_1_a.txt", "1", kBase - 3 * kDay);
  folder.makeFile(u"log_NORMAL_setupwinnative_2_a.txt", "2", kBase - 2 * kDay);
  // A folder of a log file's name that is not empty cannot be removed.
  std::u16string locked = folder.path() + u"log_NORMAL_setupwinnative_0_a.txt";
  ASSERT_TRUE(::CreateDirectoryW(reinterpret_cast<const wchar_t*>(locked.c_str()), nullptr));
  // The file inside is what makes removing the folder fail, so it must be there before pruning
  // starts.
  folder.makeFile(u"log_NORMAL_setupwinnative_0_a.txt\\inside", "x", kBase);
  FileLogSettings settings;
  settings.rotationCount = 0;
  CapturingTarget target;
  pruneLogFiles(settings, folder.path(), u"log_NORMAL", u"_setupwinnative", u".txt");
  EXPECT_EQ(folder.names(), (std::vector<std::u16string>{u"log_NORMAL_setupwinnative_0_a.txt"}));
  std::vector<std::u16string> messages;
  for (const auto& record : target.records) messages.push_back(record.message);
  // Counting equal messages leaves the order of the reports open, but still catches a failure that
  // is reported twice.
  EXPECT_EQ(std::count(
                messages.begin(), messages.end(),
                (std::u16string(msg::oldLogFileNotDeleted) + u"log_NORMAL_setupwinnative_0_a.txt")),
            1);
  EXPECT_EQ(
      std::count(messages.begin(), messages.end(),
                 (std::u16string(msg::oldLogFileDeleted) + u"log_NORMAL_setupwinnative_1_a.txt")),
      1);
}

TEST(PruneLogFilesTest, MissingFolderPrunesNothing) {
  CapturingTarget target;
  FileLogSettings settings;
  // With 0, whatever was found would be deleted and reported, so an empty record list means that
  // nothing was found and no failure was logged.
  settings.maxTotalFiles = 0;
  pruneLogFiles(settings, u"Z:\\no\\such\\quil\\folder\\", u"log_NORMAL", u"_setupwinnative",
                u".txt");
  EXPECT_TRUE(target.records.empty());
}

}  // namespace
}  // namespace quil::logging

namespace quil::logging {
namespace {

// Both fake clocks advance this value and nothing resets it, since only the difference between two
// readings counts.
std::int64_t slowClockNow = 0;

// Each reading of the clock is 2600 ms later than the one before.
std::int64_t slowClock() { return slowClockNow += 2600; }

// The time measured equals one clock step only if pruning reads the clock exactly twice. A third
// reading would make 5200 ms of the first run, which is over the limit of 5000.
TEST(PruneLogFilesTest, SlowPruningIsReported) {
  test::LogFolder folder;
  FileLogSettings settings;
  LogClockSource previous = setLogClockSource(&slowClock);
  test::CapturingTarget target;
  pruneLogFiles(settings, folder.path(), u"log_NORMAL", u"_setupwinnative", u".txt");
  auto fast = static_cast<std::int64_t>(target.records.size());
  setLogClockSource(previous);
  // Two readings 2600 ms apart: within the 5000 ms allowed, nothing reported.
  EXPECT_EQ(fast, 0);

  auto slowerClock = []() -> std::int64_t { return slowClockNow += 5001; };
  previous = setLogClockSource(slowerClock);
  pruneLogFiles(settings, folder.path(), u"log_NORMAL", u"_setupwinnative", u".txt");
  // Comes before ASSERT_EQ, which leaves the test at once when it fails and would keep the fake
  // clock in place for later tests.
  setLogClockSource(previous);
  // The target has been collecting since before the first run, so this one record belongs to the
  // slower run.
  ASSERT_EQ(target.records.size(), 1u);
  EXPECT_EQ(target.records[0].message,
            (std::u16string(msg::logPruningTook) + u"5001" + msg::logPruningMilliseconds));
  EXPECT_EQ(target.records[0].level, kLogWarning);
  EXPECT_EQ(target.records[0].tag, msg::logPruningTag);
}

}  // namespace
}  // namespace quil::logging
