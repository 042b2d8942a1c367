#include "support/errors.h"

#include <gtest/gtest.h>

namespace quil {
namespace {

TEST(ErrorsTest, WindowsMessagesShowTheCodeAsSignedDecimal) {
  EXPECT_EQ(windowsErrorMessage(2, u"The system cannot find the file specified."),
            u"[2] The system cannot find the file specified.");
  EXPECT_EQ(windowsErrorMessage(0x80070005u, u"Access denied"), u"[-2147024891] Access denied");
  EXPECT_EQ(windowsErrorMessage(1460, u""), u"Error 1460");
}

TEST(ErrorsTest, KindsStayApartForHandlers) {
  WindowsIoError io(5, u"denied");
  WindowsError win(5, u"denied");
  EXPECT_NE(dynamic_cast<const IoError*>(static_cast<const Error*>(&io)), nullptr);
  EXPECT_EQ(dynamic_cast<const IoError*>(static_cast<const Error*>(&win)), nullptr);
  EXPECT_EQ(io.code(), 5u);
  EXPECT_STREQ(io.what(), "[5] denied");
}

TEST(ErrorsTest, FormatErrorPutsALongPositionOnItsOwnLine) {
  EXPECT_EQ(FormatError(u"a.xml:3", u"bad").message(), u"a.xml:3: bad");
  std::u16string longPosition(101, u'p');
  EXPECT_EQ(FormatError(longPosition, u"bad").message(), longPosition + u":\nbad");
}

}  // namespace
}  // namespace quil
