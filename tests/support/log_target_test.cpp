/*
 * Checks that errors logged while no target is installed go to standard error, whereas an ordinary
 * log record is discarded; the fixture removes the current target and restores it afterwards.
 */
#include "support/log_target.h"

#include <gtest/gtest.h>

#include <string>

namespace quil {
namespace {

class NoTarget : public ::testing::Test {
 protected:
  NoTarget() : previous_(logTarget()) { setLogTarget(nullptr); }
  ~NoTarget() override { setLogTarget(previous_); }
  LogTarget* previous_;
};

TEST_F(NoTarget, ErrorsBeforeTheLoggerGoToStandardError) {
  testing::internal::CaptureStderr();
  logError(IoError(u"disk gone"), u"{%]Q/r", u"t");
  // A missing description leaves its place empty, but the line break remains.
  logError(u"plain", std::nullopt, std::nullopt);
  log(u"dropped", kLogWarning, u"t");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR during init: {%]Q/r\r\ndisk gone\r\nERROR during init: \r\nplain\r\n");
}

}  // namespace
}  // namespace quil
