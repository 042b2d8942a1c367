#include "support/errors.h"

#include <gtest/gtest.h>

#include <new>

namespace quil {
namespace {

TEST(ErrorsTest, WindowsMessagesShowTheCodeAsSignedDecimal) {
  EXPECT_EQ(windowsErrorMessage(2, u"The system cannot find the file specified."),
            u"[2] The system cannot find the file specified.");
  // Read as a signed 32-bit number, 0x80070005 is 2147942405 - 4294967296 = -2147024891.
  EXPECT_EQ(windowsErrorMessage(0x80070005u, u"Access denied"), u"[-2147024891] Access denied");
  // Without a system text the message falls back to the number alone.
  EXPECT_EQ(windowsErrorMessage(1460, u""), u"Error 1460");
}

TEST(ErrorsTest, KindsStayApartForHandlers) {
  WindowsIoError io(5, u"denied");
  WindowsError win(5, u"denied");
  // Both casts start from the Error base, as a handler would see the object. Only the first kind
  // may be caught as an IoError, although code and text are the same.
  EXPECT_NE(dynamic_cast<const IoError*>(static_cast<const Error*>(&io)), nullptr);
  EXPECT_EQ(dynamic_cast<const IoError*>(static_cast<const Error*>(&win)), nullptr);
  EXPECT_EQ(io.code(), 5u);
  EXPECT_STREQ(io.what(), "[5] denied");
}

// What a person is shown of an error: the kind and the message, never the call stack.
TEST(ErrorsTest, SummaryIsTheKindAndTheMessage) {
  EXPECT_EQ(errorSummary(IoError(u"Payload entry a has the negative size -1")),
            u"quillavon.Kiln1201: Payload entry a has the negative size -1");
  EXPECT_EQ(errorSummary(WindowsError(5, u"denied")), u"quillavon.Kiln1203: [5] denied");
  // An empty message drops the colon as well.
  EXPECT_EQ(errorSummary(AssertionError(u"")), u"quillavon.Kiln1106");
}

TEST(ErrorsTest, FormatErrorPutsALongPositionOnItsOwnLine) {
  EXPECT_EQ(FormatError(u"a.xml:3", u"bad").message(), u"a.xml:3: bad");
  std::u16string longPosition(101, u'p');
  EXPECT_EQ(FormatError(longPosition, u"bad").message(), longPosition + u":\nbad");
}

}  // namespace
}  // namespace quil

namespace quil {
namespace {

bool gNoMemoryForStacks = false;

// Captures 20 frames; while memory is "out", fails where it would have to allocate.
void starvedCapturer(CallStack& out) {
  // Stands in for a failing allocation without using up real memory. To get past this check the
  // capturer must be handed a stack that already has room for 20 frames.
  if (gNoMemoryForStacks && out.capacity() < 20) throw std::bad_alloc();
  for (std::uintptr_t i = 0; i < 20; ++i) out.push_back(0x1000 + i);
}

TEST(ErrorsTest, WithoutMemoryForItsStackTheFirstErrorKeepsTenFramesAndLaterOnesNone) {
  setStackCapturer(starvedCapturer);
  IoError before(u"memory left");
  ASSERT_NE(before.stack(), nullptr);
  EXPECT_EQ(before.stack()->size(), 20u);
  gNoMemoryForStacks = true;
  IoError first(u"first without memory");
  IoError second(u"second without memory");
  // Both switches are put back before the assertions that follow, since a failed ASSERT returns at
  // once and would leave them set for later tests.
  gNoMemoryForStacks = false;
  setStackCapturer(nullptr);
  ASSERT_NE(first.stack(), nullptr);
  ASSERT_EQ(first.stack()->size(), 10u);
  EXPECT_EQ(first.stack()->front(), 0x1000u);
  // Frames 0x1000 to 0x1009 are the first ten of the twenty, so it is the far end that gets cut.
  EXPECT_EQ(first.stack()->back(), 0x1009u);
  // Having no stack must not cost the error its message, which the next line checks.
  EXPECT_EQ(second.stack(), nullptr);
  EXPECT_EQ(second.message(), u"second without memory");
}

}  // namespace
}  // namespace quil

namespace quil {
namespace {

int gRenderings = 0;

void twoFrames(CallStack& out) { out.assign({0x10, 0x20}); }

std::u16string countingRenderer(const CallStack& frames) {
  ++gRenderings;
  return u"frames:" + std::u16string(frames.size(), u'*');
}

// Each sink that writes an error, and the top-level report after it, asks for its stack text.
TEST(ErrorsTest, AStackIsTurnedIntoTextOnceAndCopiesShareTheText) {
  setStackCapturer(twoFrames);
  IoError error(u"gone");
  setStackCapturer(nullptr);
  IoError copy = error;  // NOLINT(performance-unnecessary-copy-initialization): copies share it
  gRenderings = 0;
  ASSERT_NE(error.stackText(countingRenderer), nullptr);
  EXPECT_EQ(*error.stackText(countingRenderer), u"frames:**");
  EXPECT_EQ(*copy.stackText(countingRenderer), u"frames:**");
  EXPECT_EQ(gRenderings, 1);
  EXPECT_EQ(IoError(u"no stack").stackText(countingRenderer), nullptr);
  EXPECT_EQ(gRenderings, 1);
}

}  // namespace
}  // namespace quil
