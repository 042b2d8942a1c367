#include "payload/abort_retry_ignore.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "support/errors.h"
#include "support/message_codes.h"
#include "tests/common/log_recorder.h"
#include "tests/common/scratch_folder.h"
#include "win/wide_text.h"

namespace quil::payload {
namespace {

struct Asked {
  std::u16string message;
  std::uint32_t type;
  int silentAnswer;
};

// Answers from a list and records every question.
struct Scripted {
  std::vector<int> answers;
  std::vector<Asked> asked;

  AskQuestion ask() {
    return [this](const settings::Message& message, std::uint32_t type, int silentAnswer) {
      asked.push_back({message.describe(), type, silentAnswer});
      return answers.at(asked.size() - 1);
    };
  }
};

TEST(AbortRetryIgnoreTest, AnswersAndWhatOtherAnswersCount) {
  struct Case {
    int answer;
    AbortRetryIgnore other;
    AbortRetryIgnore expected;
  };
  const Case cases[] = {
      {IDABORT, AbortRetryIgnore::kIgnore, AbortRetryIgnore::kAbort},
      {IDRETRY, AbortRetryIgnore::kAbort, AbortRetryIgnore::kRetry},
      {IDIGNORE, AbortRetryIgnore::kAbort, AbortRetryIgnore::kIgnore},
      {IDOK, AbortRetryIgnore::kAbort, AbortRetryIgnore::kAbort},
      {0, AbortRetryIgnore::kIgnore, AbortRetryIgnore::kIgnore},
  };
  for (const Case& c : cases) {
    Scripted question{{c.answer}, {}};
    EXPECT_EQ(askAbortRetryIgnore(question.ask(),
                                  payload::settings::LocalizedMessage(u"Key", {u"a"}), c.other),
              c.expected)
        << "answer " << c.answer;
    ASSERT_EQ(question.asked.size(), 1u);
    EXPECT_EQ(question.asked[0].message, u"Key {a}");
    EXPECT_EQ(question.asked[0].type, static_cast<std::uint32_t>(MB_ABORTRETRYIGNORE));
    EXPECT_EQ(question.asked[0].silentAnswer, IDABORT);
  }
}

TEST(AbortRetryIgnoreTest, WriteIsTriedAgainUntilItSucceedsOrIsGivenUp) {
  struct Case {
    std::vector<int> answers;
    int failures;  // how often the write fails before it succeeds
    WriteOutcome expected;
    int writes;
  };
  const Case cases[] = {
      {{}, 0, WriteOutcome::kWritten, 1},
      {{IDRETRY, IDRETRY}, 2, WriteOutcome::kWritten, 3},
      {{IDRETRY, IDIGNORE}, 5, WriteOutcome::kIgnored, 2},
      {{IDABORT}, 5, WriteOutcome::kAborted, 1},
      {{IDRETRY, IDOK}, 5, WriteOutcome::kAborted, 2},
  };
  for (const Case& c : cases) {
    Scripted question{c.answers, {}};
    test::LogRecorder log;
    payload::InstallJournal journal;
    int writes = 0;
    WriteOutcome outcome = writeOrAsk(
        question.ask(), journal, u"C:\\d\\f.txt",
        [&] {
          if (++writes <= c.failures) throw IoError(u"disk full");
        },
        msg::payloadFileNotWritten, u"parc");
    EXPECT_EQ(outcome, c.expected);
    EXPECT_EQ(writes, c.writes);
    ASSERT_EQ(question.asked.size(), c.answers.size());
    for (const Asked& asked : question.asked) {
      EXPECT_EQ(asked.message, u"ErrorWritingFile {C:\\d\\f.txt,disk full}");
      EXPECT_EQ(asked.type, static_cast<std::uint32_t>(MB_ABORTRETRYIGNORE));
      EXPECT_EQ(asked.silentAnswer, IDABORT);
    }
    std::vector<test::RecordedLog> failures = log.withTag(u"parc");
    ASSERT_EQ(failures.size(), c.answers.size());
    for (const test::RecordedLog& failure : failures) {
      EXPECT_EQ(failure.message,
                (std::u16string(msg::payloadFileNotWritten) + u"\"C:\\d\\f.txt\""));
      EXPECT_EQ(failure.description, u"disk full");
      EXPECT_EQ(failure.level, kLogInfo);
    }
  }
}

TEST(AbortRetryIgnoreTest, OnlyIoErrorsAreAsked) {
  Scripted question{{}, {}};
  payload::InstallJournal journal;
  EXPECT_THROW(writeOrAsk(
                   question.ask(), journal, u"f", [] { throw FormatError(u"bad record"); },
                   msg::payloadFileNotWritten, u"parc"),
               FormatError);
  EXPECT_TRUE(question.asked.empty());
}

// What a failed attempt changed is taken back before the question, so that Retry starts afresh
// and Ignore leaves things as they were; what came before the attempt stays.
TEST(AbortRetryIgnoreTest, AFailedAttemptIsUndoneBeforeTheQuestion) {
  test::TempFolder scratch;
  win::FilePath base(win::fromWide(scratch.path().c_str()));
  win::FilePath before(base, u"before");
  payload::InstallJournal journal;
  ASSERT_TRUE(journal.createDirectories(before));
  for (int answer : {IDRETRY, IDIGNORE}) {
    std::vector<bool> attemptFolderAtQuestion;
    int attempts = 0;
    win::FilePath attempt(base, u"attempt");
    payload::AskQuestion ask = [&](const settings::Message&, std::uint32_t, int) {
      attemptFolderAtQuestion.push_back(attempt.exists());
      return attempts == 1 ? answer : IDIGNORE;
    };
    WriteOutcome outcome = writeOrAsk(
        ask, journal, u"f",
        [&] {
          ++attempts;
          ASSERT_TRUE(journal.createDirectories(attempt));
          if (attempts == 1) throw IoError(u"disk full");
        },
        msg::payloadFileNotWritten, u"parc");
    EXPECT_EQ(attemptFolderAtQuestion, std::vector<bool>{false});
    EXPECT_EQ(outcome, answer == IDRETRY ? WriteOutcome::kWritten : WriteOutcome::kIgnored);
    EXPECT_EQ(attempt.exists(), answer == IDRETRY);
    EXPECT_TRUE(before.isDirectory());
    journal.undo(1);
  }
  journal.undo();
  EXPECT_FALSE(before.exists());
}

}  // namespace
}  // namespace quil::payload
