#include "support/quil_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil {
namespace {

// Keeps the records logged while it is installed.
class RecordingTarget : public LogTarget {
 public:
  // One logged call, copied into strings of its own so that it can be examined after the call has
  // returned.
  struct Record {
    std::u16string message;
    std::uint32_t level;
    // Empty when the call gave no tag, so a missing tag and an empty one look alike here.
    std::u16string tag;
  };
  // Installing in the constructor and removing in the destructor ties the target to the test's
  // scope. A failed ASSERT returns from the test early, and the destructor still runs, so no later
  // test logs into a dead object.
  RecordingTarget() { setLogTarget(this); }
  ~RecordingTarget() override { setLogTarget(nullptr); }
  void log(const LogValue& message, OptionalText, std::uint32_t level, OptionalText tag) override {
    // An error value carries its text inside the error object, other kinds carry it directly. Both
    // end up as plain text, so the tests compare a single field.
    std::u16string text = message.kind() == LogValue::Kind::kError ? message.error()->message()
                                                                   : std::u16string(message.text());
    records.push_back({text, level, tag ? std::u16string(*tag) : u""});
  }
  std::vector<Record> records;
};

// Takes the length from the view, so zero bytes inside a std::string argument are kept. A plain
// literal with a zero in it would end there.
Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A buffer of `capacity` whose unread `content` starts `start` bytes into the storage (modulo the
// capacity), running on from index 0 when it passes the end.
QuilBuffer placed(std::int32_t capacity, std::int32_t start, const Bytes& content) {
  // The content must fit the capacity. Otherwise one of the writes below would make the buffer
  // grow, its bytes would move to index 0, and the two checks at the end would fail.
  QuilBuffer buffer(capacity);
  // With nothing unread there is no position to keep, and with no storage there is no index to
  // start at (the remainder below would divide by zero). The requested start is ignored in both
  // cases.
  if (content.empty() || capacity == 0) {
    buffer.writeBytes(content);
    return buffer;
  }
  // Brings the start into the storage: a start of 5 in a capacity of 4 becomes 1. The filler and
  // the first content byte then take at most `capacity` bytes, so this step never grows the
  // buffer.
  start %= capacity;
  // The first content byte keeps the buffer from starting over at index 0 after the skip.
  for (std::int32_t i = 0; i < start; ++i) buffer.writeByte(0xEE);
  buffer.writeByte(content[0]);
  buffer.skip(start);
  // The rest goes behind the first byte and runs on at index 0. With capacity 8, start 5 and six
  // bytes, indexes 5, 6 and 7 take three of them and indexes 0, 1 and 2 the others.
  buffer.writeBytes(content.data() + 1, static_cast<std::int32_t>(content.size()) - 1);
  EXPECT_EQ(buffer.capacity(), capacity);
  EXPECT_EQ(buffer.readPosition(), start);
  return buffer;
}

// A read that must fail: the unread bytes it meets, the call itself, and the complete error text
// expected.
struct FailureCase {
  const char* name;
  Bytes content;
  std::function<void(QuilBuffer&)> read;
  std::u16string message;
};

// The messages name the size at the moment of the failure, not at the start of the call. A
// prefixed string with length 9 and two bytes of text reports "9 > 2", because its four length
// bytes were already read by then. They must nevertheless be back afterwards.
TEST(QuilBufferTest, FailedReadsSayWhyAndConsumeNothing) {
  const std::vector<FailureCase> cases = {
      {"readByte", {}, [](QuilBuffer& b) { b.readByte(); }, u"QuilBuffer empty on read()"},
      {"readUnsignedByte",
       {},
       [](QuilBuffer& b) { b.readUnsignedByte(); },
       u"QuilBuffer empty on read()"},
      {"readBoolean", {}, [](QuilBuffer& b) { b.readBoolean(); }, u"QuilBuffer empty on read()"},
      {"readShort",
       {1},
       [](QuilBuffer& b) { b.readShort(); },
       u"QuilBuffer not large enough (1) for readShort()"},
      {"readInt",
       {1, 2, 3},
       [](QuilBuffer& b) { b.readInt(); },
       u"QuilBuffer not large enough (3) for readInt()"},
      {"readLong",
       {1, 2, 3, 4, 5, 6, 7},
       [](QuilBuffer& b) { b.readLong(); },
       u"QuilBuffer not large enough (7) for readLong()"},
      {"readShorts too many",
       {1, 2, 3},
       [](QuilBuffer& b) { b.readShorts(2); },
       u"Cannot read 2 shorts in buffer of size 3"},
      {"readShorts negative",
       {1, 2},
       [](QuilBuffer& b) { b.readShorts(-1); },
       u"Cannot read -1 shorts in buffer of size 2"},
      {"readBytes negative",
       {1},
       [](QuilBuffer& b) { b.readBytes(-2); },
       u"QuilBuffer cannot read negative bytes in readBytes(-2)."},
      {"readBytes too many",
       {1, 2},
       [](QuilBuffer& b) { b.readBytes(3); },
       u"QuilBuffer not large enough (2) for readBytes(3)."},
      {"readString negative",
       {1},
       [](QuilBuffer& b) { b.readString(-1); },
       u"readString in Quilbuffer: -1 < 0"},
      {"readString too many",
       {'a', 'b'},
       [](QuilBuffer& b) { b.readString(5); },
       u"readString in Quilbuffer: 5 > 2"},
      {"readPrefixedString short length",
       {0, 0},
       [](QuilBuffer& b) { b.readPrefixedString(); },
       u"QuilBuffer not large enough (2) for readInt()"},
      {"readPrefixedString short text",
       {0, 0, 0, 9, 'a', 'b'},
       [](QuilBuffer& b) { b.readPrefixedString(); },
       u"readString in Quilbuffer: 9 > 2"},
      {"readPrefixedString negative",
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](QuilBuffer& b) { b.readPrefixedString(); },
       u"readString in Quilbuffer: -1 < 0"},
      {"readTerminatedBytes",
       {'a', 'b', 'c'},
       [](QuilBuffer& b) { b.readTerminatedBytes(); },
       u"Did not find 0 terminator. Buffer size is 3"},
      {"readTerminatedString",
       {'a'},
       [](QuilBuffer& b) { b.readTerminatedString(); },
       u"Did not find 0 terminator. Buffer size is 1"},
      {"readStringMap second value missing",
       {0, 0, 0, 2, 0, 0, 0, 1, 'k', 0, 0, 0, 1, 'v', 0, 0, 0, 1, 'k'},
       [](QuilBuffer& b) {
         // The map is only a place to read into. The content announces two pairs but ends after
         // the second key, so the length of the second value finds 0 bytes left.
         std::map<std::u16string, std::u16string> map;
         b.readStringMap(map);
       },
       u"QuilBuffer not large enough (0) for readInt()"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Also with the content wrapped round the end of the storage.
    for (std::int32_t start : {0, 5}) {
      // Three spare bytes and a start of 5 wrap every content of three bytes or more. Shorter ones
      // stay in one piece: one byte in a capacity of 4 starts at 1, two bytes in a capacity of 5
      // start at 0.
      QuilBuffer buffer = placed(static_cast<std::int32_t>(c.content.size()) + 3, start, c.content);
      try {
        c.read(buffer);
        // Reached only when the read did not throw. ADD_FAILURE lets the remaining cases run.
        ADD_FAILURE() << "no error";
      } catch (const FormatError& error) {
        EXPECT_EQ(error.message(), c.message);
      }
      // Compares contents, not just sizes, so a read that put back the right number of bytes at
      // the wrong place would show too.
      EXPECT_EQ(buffer.peekAll(), c.content);
    }
  }
}

// The input is consumed strictly from front to back, so a read of the wrong width would shift all
// the values after it. The bytes FF FE give -2 as a short, but 255 and 254 when read as unsigned
// bytes.
TEST(QuilBufferTest, NumbersAreBigEndianTwosComplement) {
  QuilBuffer buffer(Bytes{0xFF, 0xFE, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0x01, 0x02, 0x03,
                          0x04, 0x05, 0x06, 0x07, 0x08, 0x12, 0x34, 0xFF, 0xFF, 0x01, 0x00});
  EXPECT_EQ(buffer.readShort(), -2);
  EXPECT_EQ(buffer.readUnsignedByte(), 255);
  EXPECT_EQ(buffer.readUnsignedByte(), 254);
  EXPECT_EQ(buffer.readInt(), -2147483647);
  EXPECT_EQ(buffer.readLong(), 0x0102030405060708LL);
  EXPECT_EQ(buffer.readShorts(2), (std::vector<std::int16_t>{0x1234, -1}));
  EXPECT_TRUE(buffer.readBoolean());
  EXPECT_FALSE(buffer.readBoolean());
  EXPECT_TRUE(buffer.isEmpty());

  QuilBuffer out;
  // Only the low 8 bits are stored, so 0x1FF becomes 0xFF. Each write returns the number of bytes
  // it appended.
  EXPECT_EQ(out.writeByte(0x1FF), 1);
  EXPECT_EQ(out.writeShort(-2), 2);
  // The smallest int, written as a subtraction because 2147483648 does not fit an int and so
  // cannot simply be negated.
  EXPECT_EQ(out.writeInt(-2147483647 - 1), 4);
  EXPECT_EQ(out.writeLong(-2), 8);
  EXPECT_EQ(out.peekAll(), (Bytes{0xFF, 0xFF, 0xFE, 0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFE}));
}

// Multi-byte reads may have a quick path for bytes that lie together, so the seam has to fall
// inside each width. At start 15 it splits the short after its first byte; at start 2 it lies just
// before the last single byte.
TEST(QuilBufferTest, NumbersCrossTheSeamOfAWrappedBuffer) {
  const Bytes content = {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                         0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
  // Every position of the seam inside the 15 bytes, in a storage of 16.
  for (std::int32_t start = 2; start < 16; ++start) {
    SCOPED_TRACE(start);
    QuilBuffer buffer = placed(16, start, content);
    EXPECT_EQ(buffer.capacity(), 16);
    EXPECT_EQ(buffer.isWrapped(), start + 15 > 16);
    // The leading 0x81 sets the sign bit, so the expected value is negative and needs the cast.
    EXPECT_EQ(buffer.readShort(), static_cast<std::int16_t>(0x8102));
    EXPECT_EQ(buffer.readInt(), 0x03040506);
    EXPECT_EQ(buffer.readLong(), 0x0708090A0B0C0D0ELL);
    EXPECT_EQ(buffer.readByte(), 0x0F);
  }
  // Writes run on from index 0 too.
  QuilBuffer buffer = placed(8, 6, {1});
  // The single content byte sits at index 6, so the int takes indexes 7, 0, 1 and 2. The room
  // freed at the front is reused and the capacity stays 8.
  buffer.writeInt(0x02030405);
  EXPECT_TRUE(buffer.isWrapped());
  EXPECT_EQ(buffer.capacity(), 8);
  EXPECT_EQ(buffer.peekAll(), (Bytes{1, 2, 3, 4, 5}));
}

TEST(QuilBufferTest, GrowsByHalfAndKeepsTheOrder) {
  QuilBuffer buffer;
  EXPECT_EQ(buffer.capacity(), 52);
  // Filling the storage to its last byte is not yet a reason to grow; the 53rd byte is.
  buffer.writeBytes(Bytes(52, 7));
  EXPECT_EQ(buffer.capacity(), 52);
  buffer.writeByte(8);
  EXPECT_EQ(buffer.capacity(), 78);

  QuilBuffer hundred;
  // One step of growth is not enough here: 52 becomes 78, which is below 100, and then 117. The
  // steps are taken before the bytes are stored, whatever the size of the write.
  hundred.writeBytes(Bytes(100, 1));
  EXPECT_EQ(hundred.capacity(), 117);
  // The new capacity must exceed what is needed: 78 bytes in all need 117, not 78.
  QuilBuffer exact(Bytes(52, 1));
  exact.writeBytes(Bytes(26, 2));
  EXPECT_EQ(exact.capacity(), 117);

  QuilBuffer empty(0);
  EXPECT_EQ(empty.capacity(), 0);
  empty.writeByte(1);
  EXPECT_EQ(empty.capacity(), 2);  // never less than 2

  // A wrapped buffer's bytes come out in order after growing, starting at index 0.
  QuilBuffer wrapped = placed(8, 5, {1, 2, 3, 4, 5, 6});
  // Guards the setup: if the bytes did not wrap, the checks below would pass without testing the
  // reordering.
  ASSERT_TRUE(wrapped.isWrapped());
  wrapped.writeBytes(Bytes{7, 8, 9});
  // Nine bytes are needed, and 8 plus its half is 12, so one step suffices.
  EXPECT_EQ(wrapped.capacity(), 12);
  EXPECT_FALSE(wrapped.isWrapped());
  EXPECT_EQ(wrapped.readPosition(), 0);
  EXPECT_EQ(wrapped.peekAll(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(QuilBufferTest, GrowthPastTheLimitFailsAndAppendsNothing) {
  QuilBuffer buffer;
  buffer.writeInt(1);
  // Only this one byte stands behind the enormous count below, so the size has to be refused
  // before anything is copied. The sum, 4 + 2147483647, does not fit 32 bits either and must not
  // wrap to a negative number.
  std::uint8_t byte = 0;
  try {
    buffer.writeBytes(&byte, 2147483647);
    ADD_FAILURE() << "no error";
  } catch (const OutOfMemoryError& error) {
    EXPECT_EQ(error.message(), u"Had 4 bytes. Wanted additional 2147483647 bytes");
  }
  // The buffer is still usable after the failure, with its old content and storage.
  EXPECT_EQ(buffer.size(), 4);
  EXPECT_EQ(buffer.capacity(), 52);
}

TEST(QuilBufferTest, GrowthBeyond32MiBIsLogged) {
  RecordingTarget target;
  QuilBuffer buffer(Bytes(30000000, 1));
  buffer.writeByte(2);
  EXPECT_EQ(buffer.capacity(), 45000000);
  ASSERT_EQ(target.records.size(), 1u);
  EXPECT_EQ(target.records[0].message,
            (std::u16string(msg::bufferGrowsBeyond32MiB) + u"30000000" + msg::bufferGrowthWanted +
             u"1" + msg::bufferGrowthAfter + u"45000000"));
  EXPECT_EQ(target.records[0].level, kLogError);
  EXPECT_EQ(target.records[0].tag, msg::bufferTag);
  // Growth below the mark stays quiet.
  QuilBuffer small;
  small.writeBytes(Bytes(1000, 1));
  EXPECT_EQ(target.records.size(), 1u);
}

TEST(QuilBufferTest, ReadStringDecodesUtf8Leniently) {
  struct Case {
    Bytes bytes;
    std::int32_t n;
    std::u16string text;
  };
  // The count is in bytes, not characters: three bytes with a stray continuation among them give
  // two characters. That literal is split because a hexadecimal escape takes all the hex digits
  // that follow, so "\x80b" would be a single escape.
  const std::vector<Case> cases = {
      {bytesOf("caf\xE9"), 4, u"caf\uFFFD"},
      {bytesOf("caf\xC3\xA9"), 5, u"caf\u00E9"},
      {bytesOf("plain"), 3, u"pla"},
      {bytesOf("\xF0\x9F\x98\x80!"), 5, u"\U0001F600!"},
      {bytesOf("a\x80"
               "b"),
       3, u"ab"},
      {{}, 0, u""},
  };
  for (const Case& c : cases) {
    for (std::int32_t start : {0, 3}) {
      // Two spare bytes with a start of 3 wrap each non-empty case, so multi-byte characters are
      // also decoded from content in two pieces.
      QuilBuffer buffer = placed(static_cast<std::int32_t>(c.bytes.size()) + 2, start, c.bytes);
      EXPECT_EQ(buffer.readString(c.n), c.text);
      // All the requested bytes are consumed even when some of them produced no character.
      EXPECT_EQ(buffer.size(), static_cast<std::int32_t>(c.bytes.size()) - c.n);
    }
  }
}

TEST(QuilBufferTest, TerminatedReadsStopAtTheZeroAndConsumeIt) {
  // The explicit length of 11 keeps the zeros in the string; without it the literal would end
  // after "ab".
  QuilBuffer buffer(bytesOf(std::string("ab\0caf\xC3\xA9\0\0x", 11)));
  EXPECT_EQ(buffer.readTerminatedBytes(), bytesOf("ab"));
  EXPECT_EQ(buffer.readTerminatedString(), u"caf\u00E9");
  // Two zeros in a row mean an empty text between them, and its terminator is consumed as well.
  // Otherwise the last read would begin with a zero instead of "x".
  EXPECT_EQ(buffer.readTerminatedString(), u"");
  EXPECT_EQ(buffer.readAll(), bytesOf("x"));
}

TEST(QuilBufferTest, ReadLineEndsAtEveryLineEnd) {
  struct Case {
    std::string input;
    std::vector<std::u16string> lines;
  };
  // CR LF counts as one line end, but LF CR as two, which is why "x\n\ry" has an empty line in the
  // middle. A line end at the very end does not open another line, and a last line without one is
  // still delivered.
  const std::vector<Case> cases = {
      {"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
      {"x\n\ry", {u"x", u"", u"y"}},
      {"\r\n\r\n", {u"", u""}},
      {"last\n", {u"last"}},
      {"gr\xC3\xBC\xC3\x9F"
       "e\r\n",
       {u"gr\u00FC\u00DFe"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    for (std::int32_t start : {0, 4}) {
      QuilBuffer buffer =
          placed(static_cast<std::int32_t>(c.input.size()) + 2, start, bytesOf(c.input));
      std::vector<std::u16string> lines;
      while (!buffer.isEmpty()) lines.push_back(buffer.readLine());
      EXPECT_EQ(lines, c.lines);
      // On an empty buffer the result is an empty line and not an error, so a caller has to ask
      // isEmpty() to tell the end from a blank line.
      EXPECT_EQ(buffer.readLine(), u"");
    }
  }
}

TEST(QuilBufferTest, PrefixedStringsUseCharactersForAsciiAndUtf8BytesOtherwise) {
  struct Case {
    std::u16string text;
    Bytes bytes;
  };
  // The prefix counts encoded bytes: three characters with two accented ones among them get the
  // length 5. A reader relies on this to find where the text ends before decoding it.
  const std::vector<Case> cases = {
      {u"abc", {0, 0, 0, 3, 'a', 'b', 'c'}},
      {u"", {0, 0, 0, 0}},
      {u"\u00E9t\u00E9", {0, 0, 0, 5, 0xC3, 0xA9, 't', 0xC3, 0xA9}},
      {u"\U0001F600", {0, 0, 0, 4, 0xF0, 0x9F, 0x98, 0x80}},
  };
  for (const Case& c : cases) {
    QuilBuffer buffer(0);
    // The returned count includes the four bytes of the length.
    EXPECT_EQ(buffer.writePrefixedString(c.text), static_cast<std::int32_t>(c.bytes.size()));
    EXPECT_EQ(buffer.peekAll(), c.bytes);
    EXPECT_EQ(buffer.readPrefixedString(), c.text);
    EXPECT_TRUE(buffer.isEmpty());
  }
  QuilBuffer raw;
  // A raw string has no prefix and no encoding: each code unit is cut to its low 8 bits, so U+0142
  // is stored as 0x42.
  EXPECT_EQ(raw.writeRawString(u"A\u0142"), 2);
  EXPECT_EQ(raw.peekAll(), (Bytes{'A', 0x42}));
}

TEST(QuilBufferTest, StringMapsKeepTheLastValueOfAKey) {
  QuilBuffer buffer;
  buffer.writeInt(3);
  for (const char16_t* text : {u"k", u"one", u"j", u"two", u"k", u"three"}) {
    buffer.writePrefixedString(text);
  }
  // Reading merges into what the caller already has: "j" is overwritten and "old" stays, though
  // the buffer never mentions it.
  std::map<std::u16string, std::u16string> map = {{u"old", u"kept"}, {u"j", u"replaced"}};
  buffer.readStringMap(map);
  EXPECT_EQ(map, (std::map<std::u16string, std::u16string>{
                     {u"old", u"kept"}, {u"j", u"two"}, {u"k", u"three"}}));
  EXPECT_TRUE(buffer.isEmpty());

  // A map that breaks off changes neither the buffer nor the caller's map.
  QuilBuffer broken;
  // Two pairs are announced, but the second has only its key. The first pair is complete and would
  // change "a" to "b" if pairs were stored in the caller's map as they were read.
  broken.writeInt(2);
  broken.writePrefixedString(u"a");
  broken.writePrefixedString(u"b");
  broken.writePrefixedString(u"c");
  std::int32_t size = broken.size();
  std::map<std::u16string, std::u16string> untouched = {{u"a", u"x"}};
  EXPECT_THROW(broken.readStringMap(untouched), FormatError);
  EXPECT_EQ(untouched, (std::map<std::u16string, std::u16string>{{u"a", u"x"}}));
  EXPECT_EQ(broken.size(), size);
}

TEST(QuilBufferTest, SkipConsumesAtMostWhatIsThere) {
  QuilBuffer buffer(Bytes{1, 2, 3, 4});
  EXPECT_EQ(buffer.skip(0), 0);
  EXPECT_EQ(buffer.skip(1), 1);
  EXPECT_EQ(buffer.readUnsignedByte(), 2);
  // Asking for more than is there is no error; the result says how many bytes were really dropped,
  // here the remaining two.
  EXPECT_EQ(buffer.skip(10), 2);
  EXPECT_TRUE(buffer.isEmpty());
  EXPECT_EQ(buffer.skip(std::int64_t{1} << 40), 0);
}

TEST(QuilBufferTest, NegativeSkipFailsTheCheckAndConsumesNothing) {
  RecordingTarget target;
  QuilBuffer buffer(Bytes{1, 2});
  const std::vector<std::pair<std::int64_t, std::u16string>> cases = {
      {-3, (std::u16string(msg::negativeSkip) + u"-3")},
      {INT64_MIN, (std::u16string(msg::negativeSkip) + u"-9223372036854775808")}};
  for (const auto& [n, message] : cases) {
    target.records.clear();
    try {
      buffer.skip(n);
      ADD_FAILURE() << "no error";
    } catch (const AssertionError& error) {
      EXPECT_EQ(error.message(), message);
    }
    EXPECT_EQ(buffer.size(), 2);
    ASSERT_EQ(target.records.size(), 1u);
    EXPECT_EQ(target.records[0].message, message);
    EXPECT_EQ(target.records[0].level, kLogError);
  }
}

TEST(QuilBufferTest, TakeAllHandsOverAFullStorageWithoutCopying) {
  Bytes bytes = {1, 2, 3, 4, 5};
  // Moving a vector keeps its allocation, so this address identifies the storage through the
  // buffer and out again. Comparing contents alone would not reveal a copy.
  const std::uint8_t* original = bytes.data();
  QuilBuffer buffer(std::move(bytes));
  EXPECT_EQ(buffer.storage(), original);
  Bytes taken = buffer.takeAll();
  EXPECT_EQ(taken.data(), original);
  EXPECT_EQ(taken, (Bytes{1, 2, 3, 4, 5}));
  // The storage now belongs to the caller, so the buffer is left with none, and the next write has
  // to allocate.
  EXPECT_EQ(buffer.capacity(), 0);
  EXPECT_TRUE(buffer.isEmpty());
  EXPECT_EQ(buffer.takeAll(), Bytes{});
  buffer.writeByte(9);  // the empty buffer still works
  EXPECT_EQ(buffer.readAll(), Bytes{9});

  // Anything else is a copy of the unread bytes; the buffer keeps its storage.
  QuilBuffer partly(Bytes{1, 2, 3});
  partly.readByte();
  EXPECT_EQ(partly.takeAll(), (Bytes{2, 3}));
  EXPECT_EQ(partly.capacity(), 3);
  // This storage is full too, but its first byte lies at index 4. Handing it over as it is would
  // give the bytes in the wrong order.
  QuilBuffer wrapped = placed(6, 4, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(wrapped.takeAll(), (Bytes{1, 2, 3, 4, 5, 6}));
  QuilBuffer roomy;
  roomy.writeInt(7);
  EXPECT_EQ(roomy.takeAll(), (Bytes{0, 0, 0, 7}));
  EXPECT_EQ(roomy.capacity(), 52);
}

// The payload is read where Windows mapped it: reads see the borrowed bytes themselves, and no
// write ever reaches them, whatever was consumed before.
TEST(QuilBufferTest, InPlaceBuffersReadBorrowedBytesAndCopyThemOnTheFirstWrite) {
  // A length of 3 with "abc", then the short 0x7FFF, then two bytes that remain unread until the
  // first write.
  const std::uint8_t bytes[] = {0, 0, 0, 3, 'a', 'b', 'c', 0x7F, 0xFF, 1, 2};
  const Bytes original(std::begin(bytes), std::end(bytes));
  QuilBuffer buffer = QuilBuffer::inPlace(bytes, sizeof bytes);
  EXPECT_EQ(buffer.storage(), bytes);
  EXPECT_EQ(buffer.size(), 11);
  EXPECT_EQ(buffer.readPrefixedString(), u"abc");
  EXPECT_EQ(buffer.readShort(), 0x7FFF);
  // The reads moved only the position: 7 bytes for the string and 2 for the short.
  EXPECT_EQ(buffer.storage() + buffer.readPosition(), bytes + 9);
  EXPECT_THROW(buffer.readInt(), FormatError);  // 2 bytes left; nothing consumed
  EXPECT_EQ(buffer.size(), 2);

  // Room was freed at the front; the write still goes to storage of the buffer's own.
  buffer.writeInt(0x01020304);
  buffer.writeByte(5);
  EXPECT_NE(buffer.storage(), bytes);
  EXPECT_EQ(buffer.readAll(), (Bytes{1, 2, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Bytes(std::begin(bytes), std::end(bytes)), original);

  QuilBuffer whole = QuilBuffer::inPlace(bytes, sizeof bytes);
  EXPECT_EQ(whole.takeAll(), original);  // a copy: the bytes are not the buffer's to hand over
  // Although the bytes were copied, they count as consumed.
  EXPECT_EQ(whole.size(), 0);
  EXPECT_EQ(QuilBuffer::inPlace(bytes, 0).size(), 0);
  EXPECT_THROW(QuilBuffer::inPlace(bytes, -1), ArgumentError);
}

TEST(QuilBufferTest, IndexOfCountsFromTheReadPosition) {
  struct Case {
    std::uint8_t value;
    std::int32_t from;
    std::int32_t expected;
  };
  // Positions are relative to the first unread byte, wherever it is stored. A negative start is
  // treated as 0, and a start at or beyond the size of 5 finds nothing.
  const std::vector<Case> cases = {
      {'a', 0, 0},  {'a', 1, 3},  {'a', -5, 0}, {'a', 4, -1}, {'c', 0, 2},
      {'z', 0, -1}, {'b', 6, -1}, {'b', 5, -1}, {'d', 3, 4},
  };
  // "abcad" at every start position in a storage of 7, wrapped for the later ones.
  for (std::int32_t start = 0; start < 7; ++start) {
    QuilBuffer buffer = placed(7, start, bytesOf("abcad"));
    for (const Case& c : cases) {
      EXPECT_EQ(buffer.indexOf(c.value, c.from), c.expected)
          << "start " << start << " value " << c.value << " from " << c.from;
    }
  }
}

TEST(QuilBufferTest, ReadBytesAndPeekAll) {
  // The bytes 1 and 2 lie at indexes 3 and 4, the others at 0 and 1, so the read of three bytes
  // below crosses the seam.
  QuilBuffer buffer = placed(5, 3, {1, 2, 3, 4});
  EXPECT_EQ(buffer.readBytes(0), Bytes{});
  EXPECT_EQ(buffer.peekAll(), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(buffer.peekUnsignedByte(3), 4);
  // Peeking past the last unread byte gives -1, which no unsigned byte can be.
  EXPECT_EQ(buffer.peekUnsignedByte(4), -1);
  EXPECT_EQ(buffer.readBytes(3), (Bytes{1, 2, 3}));
  EXPECT_EQ(buffer.readAll(), Bytes{4});
  EXPECT_EQ(buffer.readAll(), Bytes{});
}

TEST(QuilBufferTest, LittleEndianViewPadsToFour) {
  QuilBuffer buffer(0);
  EXPECT_EQ(buffer.writeShortLE(0x1234), 2);
  EXPECT_EQ(buffer.writeIntLE(-2), 4);
  EXPECT_EQ(buffer.writeByte(0xAB), 1);
  // Seven bytes are unread, so one zero completes the four. A size that already divides by four
  // gets nothing.
  EXPECT_EQ(buffer.padToFour(), 1);
  EXPECT_EQ(buffer.padToFour(), 0);
  EXPECT_EQ(buffer.peekAll(), (Bytes{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xAB, 0}));
  // The padding counts the unread bytes, not what was written.
  QuilBuffer read(Bytes{1, 2, 3});
  read.readByte();
  EXPECT_EQ(read.padToFour(), 2);
  EXPECT_EQ(read.size(), 4);
}

// A file: it knows what remains and delivers up to what is asked.
class FileStream : public ByteStream {
 public:
  explicit FileStream(Bytes content) : content_(std::move(content)) {}
  std::int64_t available() override { return static_cast<std::int64_t>(content_.size() - at_); }
  std::int32_t read(std::uint8_t* into, std::int32_t count) override {
    asked.push_back(count);
    // The comparison is unsigned, so the count must not be negative. At the end of the content it
    // yields 0, which is how the reader learns that nothing more will come.
    auto n = static_cast<std::int32_t>(std::min<std::size_t>(count, content_.size() - at_));
    std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(at_), n, into);
    at_ += static_cast<std::size_t>(n);
    return n;
  }
  std::vector<std::int32_t> asked;  // the count of each read

 private:
  Bytes content_;
  std::size_t at_ = 0;
};

// A pipe: it never says how much is waiting and delivers in small pieces.
class PipeStream : public ByteStream {
 public:
  PipeStream(Bytes content, std::int32_t piece) : content_(std::move(content)), piece_(piece) {}
  // Zero here does not mean the end; only a read that returns 0 does. A reader that trusted this
  // number would take nothing from a pipe.
  std::int64_t available() override { return 0; }
  std::int32_t read(std::uint8_t* into, std::int32_t count) override {
    auto n = static_cast<std::int32_t>(
        std::min<std::size_t>({static_cast<std::size_t>(count), static_cast<std::size_t>(piece_),
                               content_.size() - at_}));
    std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(at_), n, into);
    at_ += static_cast<std::size_t>(n);
    return n;
  }

 private:
  Bytes content_;
  std::int32_t piece_;
  std::size_t at_ = 0;
};

Bytes counting(std::size_t n) {
  Bytes bytes(n);
  // The second term keeps the pattern from repeating every 256 bytes: index 0 gives 0, and index
  // 256 gives 1792 + 1, which is 1 in 8 bits. A block that landed 256 bytes off is therefore
  // noticed.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(QuilBufferTest, FillTakesWhatAStreamDelivers) {
  struct Case {
    const char* name;
    bool pipe;
    std::size_t length;
    std::int64_t n;
    std::int32_t capacity;
  };
  // The limit n is an upper bound, and the stream may end before it. The limit of 4097 is no
  // multiple of the pipe's pieces of 7: after 585 pieces, 4095 bytes, only 2 more may be taken.
  const std::vector<Case> cases = {
      {"file, all", false, 1000, 1 << 20, 52},
      {"file, limited", false, 1000, 300, 52},
      {"file, empty", false, 0, 100, 52},
      {"file into an empty buffer", false, 70000, 1 << 20, 0},
      {"pipe, all", true, 10000, 1 << 20, 52},
      {"pipe, limited", true, 10000, 4097, 52},
      {"pipe into a full buffer", true, 9000, 1 << 20, 0},
      {"pipe, empty", true, 0, 100, 0},
      {"nothing wanted", false, 100, 0, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes content = counting(c.length);
    FileStream file(content);
    PipeStream pipe(content, 7);
    // The two streams are unrelated classes, so one side is cast to give the conditional a common
    // type.
    ByteStream& stream = c.pipe ? static_cast<ByteStream&>(pipe) : file;
    QuilBuffer buffer(c.capacity);
    auto expected = static_cast<std::int32_t>(std::min<std::int64_t>(c.n, c.length));
    EXPECT_EQ(buffer.fill(stream, c.n), expected);
    EXPECT_EQ(buffer.readAll(), Bytes(content.begin(), content.begin() + expected));
  }
}

TEST(QuilBufferTest, FillWritesRoundTheSeamAndAfterWhatIsThere) {
  // Unread bytes at indexes 7 and 8 leave index 9 and then 0 to 6 free, room enough for all six
  // without growing.
  QuilBuffer buffer = placed(10, 7, {1, 2});
  FileStream file({3, 4, 5, 6, 7, 8});
  EXPECT_EQ(buffer.fill(file, 6), 6);
  EXPECT_EQ(buffer.capacity(), 10);
  EXPECT_TRUE(buffer.isWrapped());
  EXPECT_EQ(buffer.peekAll(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // The first read stops at the end of the storage, the next goes on from index 0.
  ASSERT_GE(file.asked.size(), 2u);
  EXPECT_EQ(file.asked[0], 1);
  EXPECT_EQ(file.asked[1], 5);
}

TEST(QuilBufferTest, WholeFileReadsKeepTheExactStorage) {
  Bytes content = counting(5000);
  FileStream file(content);
  QuilBuffer buffer = QuilBuffer::fromStream(file, 5000, 1 << 30);
  // Finding the end of the file must not enlarge a storage that the content fills exactly, or
  // takeAll() below would have to copy.
  EXPECT_EQ(buffer.capacity(), 5000);
  const std::uint8_t* storage = buffer.storage();
  Bytes taken = buffer.takeAll();
  EXPECT_EQ(taken.data(), storage);
  EXPECT_EQ(taken, content);

  // A small file gets at least 256 bytes; a limit cuts the read short.
  FileStream small(counting(10));
  QuilBuffer smallBuffer = QuilBuffer::fromStream(small, 10, 1 << 30);
  EXPECT_EQ(smallBuffer.capacity(), 256);
  EXPECT_EQ(smallBuffer.readAll(), counting(10));
  FileStream limited(content);
  QuilBuffer limitedBuffer = QuilBuffer::fromStream(limited, 5000, 1000);
  EXPECT_EQ(limitedBuffer.capacity(), 1000);
  EXPECT_EQ(limitedBuffer.readAll(), Bytes(content.begin(), content.begin() + 1000));
  // A file that grew after its size was taken is read to its end.
  FileStream grown(content);
  // The size of 300 is only a first estimate here, and the buffer grows as the stream goes on
  // delivering.
  QuilBuffer grownBuffer = QuilBuffer::fromStream(grown, 300, 1 << 30);
  EXPECT_EQ(grownBuffer.readAll(), content);
  // One that shrank ends the read where its bytes end.
  FileStream shrunk(counting(100));
  QuilBuffer shrunkBuffer = QuilBuffer::fromStream(shrunk, 5000, 1 << 30);
  EXPECT_EQ(shrunkBuffer.readAll(), counting(100));
}

// Reading ahead and coming back: also across the seam of a wrapped buffer, and after reading
// everything (when the buffer starts over at index 0).
TEST(QuilBufferTest, ResetReturnsToAMarkAfterReadingAhead) {
  QuilBuffer buffer = placed(8, 5, bytesOf("abcdef"));
  // The mark is taken while all six bytes are unread. Nothing is written before the resets: a
  // write could reuse the room that reading freed and overwrite the bytes the mark points to.
  QuilBuffer::ReadMark start = buffer.mark();
  EXPECT_EQ(buffer.readBytes(4), bytesOf("abcd"));
  buffer.reset(start);
  EXPECT_EQ(buffer.readAll(), bytesOf("abcdef"));
  EXPECT_TRUE(buffer.isEmpty());
  buffer.reset(start);
  EXPECT_EQ(buffer.size(), 6);
  EXPECT_EQ(buffer.readBytes(6), bytesOf("abcdef"));
  // A mark has to fit the storage of 8: nine unread bytes are too many, and position 8 is one past
  // the last index.
  EXPECT_THROW(buffer.reset({0, 9}), ArgumentError);
  EXPECT_THROW(buffer.reset({8, 1}), ArgumentError);
}

}  // namespace
}  // namespace quil
