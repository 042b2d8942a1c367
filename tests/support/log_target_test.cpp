#include "support/log_target.h"

#include <gtest/gtest.h>

#include <string>

#include "support/message_codes.h"
#include "tests/common/log_recorder.h"

namespace quil {
namespace {

// A failed check is an ERROR record "{%]TMD" with the tag "{%]eN+" and the message; a missing
// value makes checkNotNull log the AssertionError that carries the message, and throw it.
TEST(LogTargetTest, FailedChecksAreLoggedAtError) {
  test::LogRecorder log;
  check(true, u"fine");
  check(false, u"broken");
  const int value = 3;
  EXPECT_EQ(*checkNotNull(&value, u"present"), 3);
  const int* nothing = nullptr;
  try {
    checkNotNull(nothing, u"the key");
    ADD_FAILURE() << "no AssertionError";
  } catch (const AssertionError& error) {
    EXPECT_EQ(error.message(), u"the key");
  }
  const std::vector<test::RecordedLog> records = log.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].kind, LogValue::Kind::kText);
  EXPECT_EQ(records[0].message, u"broken");
  EXPECT_EQ(records[1].kind, LogValue::Kind::kError);
  EXPECT_EQ(records[1].message, u"the key");
  for (const test::RecordedLog& record : records) {
    EXPECT_EQ(record.level, 5u);
    EXPECT_EQ(record.description, msg::checkFailed);
    EXPECT_EQ(record.tag, msg::checkTag);
  }
}

class NoTarget : public ::testing::Test {
 protected:
  NoTarget() : previous_(logTarget()) { setLogTarget(nullptr); }
  ~NoTarget() override { setLogTarget(previous_); }
  LogTarget* previous_;
};

TEST_F(NoTarget, ErrorsBeforeTheLoggerGoToStandardError) {
  testing::internal::CaptureStderr();
  logError(IoError(u"disk gone"), msg::stringsFileNotLoaded, u"t");
  logError(u"plain", std::nullopt, std::nullopt);
  log(u"dropped", kLogWarning, u"t");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR during init: {%]Q/r\r\ndisk gone\r\nERROR during init: \r\nplain\r\n");
}

}  // namespace
}  // namespace quil
