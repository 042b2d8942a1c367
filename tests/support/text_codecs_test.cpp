/*
 * Checks the UTF-8 encoder, the lenient and strict UTF-8 routines, charset names and the stream
 * decoders. Most decoder tests take one path: a byte buffer is filled, a decoder is made over it
 * by name, and code units are read until a negative value or a FormatError, which ends up in a
 * comparable result. Tests that look at the leftover bytes or change the decoder midway hold the
 * buffer themselves, because the decoder consumes bytes from it as it reads.
 */
#include "support/text_codecs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors.h"

namespace quil {
namespace {

// What a decoder made of some bytes: the code units up to the end or the failure, and the
// failure's message ("" when it reached the end).
struct Decoded {
  std::u16string text;
  std::u16string error;
  bool operator==(const Decoded&) const = default;
};

// Lets a failed comparison print its values. The units are shown as hex numbers because a lone
// surrogate has no printable form.
std::ostream& operator<<(std::ostream& out, const Decoded& d) {
  out << "units [";
  for (char16_t c : d.text) out << std::hex << static_cast<int>(c) << " ";
  return out << "] error \"" << encodeUtf8String(d.error) << "\"";
}

// The result is declared outside the try block, so the units read before a FormatError are kept
// beside its message: 'a', 0x80 in strict UTF-8 gives the text "a" and the error for byte 128.
Decoded decodeAll(TextDecoder& decoder) {
  Decoded result;
  try {
    // The bound turns a decoder that does not report its end into the error "no end" instead of a
    // hang. Seeing the end takes one call of its own, so an input may hold at most 999 code units.
    for (int guard = 0; guard < 1000; ++guard) {
      std::int32_t c = decoder.readChar();
      if (c < 0) return result;
      result.text += static_cast<char16_t>(c);
    }
    result.error = u"no end";
  } catch (const FormatError& error) {
    result.error = error.message();
  }
  return result;
}

// The buffer is declared before the decoder that reads from it, so it is destroyed after it.
Decoded decodeAs(std::u16string_view name, const Bytes& bytes) {
  QuilBuffer source(bytes);
  auto decoder = makeDecoder(name, source);
  return decodeAll(*decoder);
}

TEST(TextCodecsTest, EncodeUtf8) {
  struct Case {
    std::u16string text;
    Bytes bytes;
  };
  // The rows sit on the length limits: U+007F is the last one-byte form, U+07FF the last of two
  // bytes and U+0800 the first of three. U+1F600 arrives as two code units and must be joined into
  // one 4-byte sequence, not written as two 3-byte ones.
  const std::vector<Case> cases = {
      {u"", {}},
      {u"a\u007F", {0x61, 0x7F}},
      {u"\u00E9", {0xC3, 0xA9}},
      {u"\u07FF\u0800", {0xDF, 0xBF, 0xE0, 0xA0, 0x80}},
      {u"\u20AC", {0xE2, 0x82, 0xAC}},
      {u"\U0001F600", {0xF0, 0x9F, 0x98, 0x80}},
      {u"\U0010FFFF", {0xF4, 0x8F, 0xBF, 0xBF}},
      // Lone surrogates keep their own value in the 3-byte form.
      {std::u16string(1, u'\xD800'), {0xED, 0xA0, 0x80}},
      {std::u16string{u'\xDC00', u'\xD800'}, {0xED, 0xB0, 0x80, 0xED, 0xA0, 0x80}},
      {std::u16string{u'\xD83D', u'x'}, {0xED, 0xA0, 0xBD, 'x'}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeUtf8(c.text), c.bytes);
    Bytes terminated = c.bytes;
    // The terminated form is the same bytes plus one zero, so the empty text gives a single zero
    // byte.
    terminated.push_back(0);
    EXPECT_EQ(encodeUtf8Terminated(c.text), terminated);
  }
}

// Damaged input is replaced rather than refused. A broken sequence becomes one U+FFFD however long
// it was, so E0 80 80 gives one mark, not three. The byte that breaks a sequence is not swallowed
// with it: in C3 C3 A9 the second C3 still leads to U+00E9.
TEST(TextCodecsTest, DecodeUtf8IsLenient) {
  struct Case {
    Bytes bytes;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {{0x61, 0x80, 0x62}, u"ab"},        // a stray continuation is dropped
      {{0xE2, 0x82}, u"\uFFFD"},          // the input ends inside a sequence
      {{0xC0, 0xAF}, u"\uFFFD"},          // overlong
      {{0xE0, 0x80, 0x80}, u"\uFFFD"},    // overlong
      {{0xE2, 0x41, 0x42}, u"\uFFFDAB"},  // the breaking byte starts over
      {{0xC3, 0xC3, 0xA9}, u"\uFFFD\u00E9"},
      {{0xE2, 0x82, 0xAC}, u"\u20AC"},
      {{0xF0, 0x9F, 0x98, 0x80}, u"\U0001F600"},
      {{0xF4, 0x90, 0x80, 0x80}, u"\uFFFD"},  // above U+10FFFF
      {{0xF8, 0x88, 0x80, 0x80, 0x61}, u"\uFFFDa"},
      {{0xED, 0xA0, 0x80}, std::u16string(1, u'\xD800')},
      {{0xC0, 0x80}, u"\uFFFD"},
      {{0x61, 0xF0, 0x9F, 0x98}, u"a\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.text);
  const Bytes framed = {'x', 0xC3, 0xA9, 'y'};
  // Start 1 and length 2 pick C3 A9 out of the frame, so neither x nor y may appear.
  EXPECT_EQ(decodeUtf8(framed.data(), 1, 2), u"\u00E9");
  EXPECT_EQ(decodeUtf8(std::string_view("caf\xC3\xA9")), u"caf\u00E9");
}

TEST(TextCodecsTest, Utf8RoundTripsEveryCodeUnitSequence) {
  std::u16string text;
  // D7FF and E000 are the neighbours of the surrogate range D800 to DFFF. The lone high surrogate
  // has to stay last: a low one behind it would join it into a pair, and the unpaired case would
  // no longer be covered.
  for (char32_t c : {0x0u, 0x41u, 0x7FFu, 0xFFFFu, 0xD7FFu, 0xE000u})
    text += static_cast<char16_t>(c);
  text += u"\U00010000\U0010FFFF";
  text += u'\xDBFF';  // lone at the end
  EXPECT_EQ(decodeUtf8(encodeUtf8(text)), text);
}

TEST(TextCodecsTest, CharsetNamesAndContentTypes) {
  struct Case {
    std::u16string name;
    std::u16string normalised;
  };
  // Outer spaces go, letters become upper case and underscores turn into hyphens. In a content
  // type the charset parameter counts, found without regard to case and cut at the next semicolon;
  // a content type without one gives AUTODETECT.
  const std::vector<Case> cases = {
      {u"", u"AUTODETECT"},
      {u"  utf-8 ", u"UTF-8"},
      {u"utf_16le", u"UTF-16LE"},
      {u"text/xml; charset=\"utf_8\"", u"UTF-8"},
      {u"text/html; Charset = iso-8859-2 ; q=1", u"ISO-8859-2"},
      {u"text/plain; format=flowed", u"AUTODETECT"},
      {u"text/xml;charset=\"\"", u"\"\""},
      {u"text/xml;charset=", u"AUTODETECT"},
  };
  for (const Case& c : cases) EXPECT_EQ(normaliseCharsetName(c.name), c.normalised);

  // One buffer serves both attempts. The failed one must leave its byte unread, as the second
  // decoder still expects the 'a'.
  QuilBuffer source(Bytes{'a'});
  try {
    makeDecoder(u" klingon_1 ", source);
    ADD_FAILURE() << "no error";
  } catch (const UnsupportedEncodingError& error) {
    // The error carries the normalised name, not the text passed in, so the spaces are gone and
    // the underscore is a hyphen.
    EXPECT_EQ(error.message(), u"KLINGON-1");
  }
  auto fromContentType = makeDecoder(u"text/xml; charset=\"utf_8\"", source);
  EXPECT_EQ(fromContentType->readChar(), 'a');
}

struct DecoderCase {
  std::u16string name;
  Bytes bytes;
  Decoded decoded;
};

// Gives each row a fresh buffer and decoder. The traces add the name and the bytes to a failure
// report; the bytes are in decimal, like the numbers in the decoders' messages, so 0xC8 shows as
// 200.
void expectDecodes(const std::vector<DecoderCase>& cases) {
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(encodeUtf8String(c.name));
    std::string hex;
    for (std::uint8_t b : c.bytes) hex += std::to_string(b) + " ";
    SCOPED_TRACE(hex);
    EXPECT_EQ(decodeAs(c.name, c.bytes), c.decoded);
  }
}

// A failing row also expects the text before the failure. The overlong numbers are the decoded
// payload: C1 BF is 1 * 64 + 63 = 127, which fits in one byte, and E0 9F BF is 31 * 64 + 63 =
// 2047, which fits in two. C0 80 is the exception and decodes to U+0000.
TEST(TextCodecsTest, StrictUtf8) {
  const std::u16string utf8 = u"UTF-8";
  expectDecodes({
      {utf8, {0x3C, 0xC3, 0xA9}, {u"<\u00E9", u""}},
      {utf8, {0xC0, 0x80}, {std::u16string(1, u'\0'), u""}},
      {utf8, {0xC1, 0xBF}, {u"", u"Overlong UTF-8 encoding of 127"}},
      {utf8, {0xE0, 0x9F, 0xBF}, {u"", u"Overlong UTF-8 encoding of 2047"}},
      {utf8, {0xF0, 0x8F, 0xBF, 0xBF}, {u"", u"Overlong UTF-8 encoding of 65535"}},
      {utf8, {'a', 0x80}, {u"a", u"Illegal UTF-8 start 128"}},
      {utf8, {0xF8, 0x80, 0x80, 0x80}, {u"", u"Illegal UTF-8 start 248"}},
      {utf8, {0xFF}, {u"", u"Illegal UTF-8 start 255"}},
      {utf8, {0xC3, 0x41}, {u"", u"Illegal UTF-8 continuation 65"}},
      {utf8, {0xE2, 0x82, 0xC0}, {u"", u"Illegal UTF-8 continuation 192"}},
      {utf8, {0xE2, 0x82}, {u"", u"EOF in the middle of an UTF sequence"}},
      {utf8, {0xF0, 0x9F, 0x98, 0x80}, {u"\U0001F600", u""}},
      {utf8, {0xF4, 0x90, 0x80, 0x80}, {u"", u"Non-unicode codepoint 1114112"}},
      {u"utf8", {0xEF, 0xBB, 0xBF, 'x'}, {u"\uFEFFx", u""}},  // a mark is text to a named decoder
  });
}

// The standard's UTF-8 only, as a name that becomes a file must be.
TEST(TextCodecsTest, ValidUtf8) {
  // Some forms that a decoder accepts are refused here: C0 80, which the strict decoder reads as
  // zero, and ED A0 80, which the lenient one turns into a lone surrogate. F4 8F BF BF is the last
  // sequence in range, F4 90 80 80 the first beyond it.
  const std::pair<Bytes, bool> cases[] = {
      {{}, true},
      {{'a', 'b'}, true},
      {{0xC3, 0xA9}, true},               // é
      {{0xEF, 0xBF, 0xBD}, true},         // U+FFFD itself
      {{0xF0, 0x9F, 0x98, 0x80}, true},   // U+1F600
      {{0xF4, 0x8F, 0xBF, 0xBF}, true},   // U+10FFFF
      {{0x80}, false},                    // a continuation byte first
      {{'a', 0xBF, 'b'}, false},          // a stray one inside
      {{0xC0, 0x80}, false},              // the overlong zero
      {{0xC1, 0xBF}, false},              // overlong
      {{0xE0, 0x9F, 0xBF}, false},        // overlong
      {{0xF0, 0x8F, 0xBF, 0xBF}, false},  // overlong
      {{0xED, 0xA0, 0x80}, false},        // a surrogate
      {{0xF4, 0x90, 0x80, 0x80}, false},  // above U+10FFFF
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, false},
      {{0xFF}, false},
      {{0xC3}, false},  // cut short
      {{0xE2, 0x82}, false},
      {{0xC3, 'A'}, false},  // a continuation missing
  };
  for (const auto& [bytes, valid] : cases) {
    std::string shown;
    for (std::uint8_t byte : bytes) shown += std::to_string(byte) + " ";
    EXPECT_EQ(isValidUtf8(bytes), valid) << shown;
  }
}

// The byte that caused the error stays in the buffer, while those accepted before it are gone:
// after 'a', C3, 41, 'b' the lead byte C3 is consumed and 41 is next. UTF-32 works in units of
// four, so the whole refused unit is left.
TEST(TextCodecsTest, StrictDecodersLeaveTheSourceAtTheFailingByte) {
  struct Case {
    std::u16string name;
    Bytes bytes;
    Bytes left;
  };
  const std::vector<Case> cases = {
      {u"UTF-8", {'a', 0xC3, 0x41, 'b'}, {0x41, 'b'}},
      {u"UTF-8", {0x80, 'b'}, {0x80, 'b'}},
      {u"US-ASCII", {'a', 0xC8, 'b'}, {0xC8, 'b'}},
      {u"ISO-8859-1", {'a', 0x85}, {0x85}},
      {u"UTF-32BE", {0, 0, 0, 'a', 0, 0x11, 0, 0, 'z'}, {0, 0x11, 0, 0, 'z'}},
  };
  for (const Case& c : cases) {
    QuilBuffer source(c.bytes);
    auto decoder = makeDecoder(c.name, source);
    EXPECT_NE(decodeAll(*decoder).error, u"");
    EXPECT_EQ(source.peekAll(), c.left);
  }
}

// US-ASCII ends at 7F. The ISO-8859 decoders refuse 80, 85 and 9F and accept A0, so control codes
// above 7F are errors and not characters.
TEST(TextCodecsTest, SingleByteDecoders) {
  expectDecodes({
      {u"US-ASCII", {'A', 0x7F}, {u"A\u007F", u""}},
      {u"us-ascii", {'A', 0xC8}, {u"A", u"Not 7-bit ASCII: 200"}},
      {u"ISO-8859-1", {0xA0, 0xE9, 0xFF}, {u"\u00A0\u00E9\u00FF", u""}},
      {u"ISO-8859-1", {0x85}, {u"", u"Invalid ISO-8859-X byte: 133"}},
      {u"ISO-8859-1", {0x80}, {u"", u"Invalid ISO-8859-X byte: 128"}},
      {u"ISO_8859_2", {0x9F}, {u"", u"Invalid ISO-8859-X byte: 159"}},
      // Polish and Czech letters, the breve, the dot above.
      {u"ISO-8859-2",
       {'Z', 0xA0, 0xA1, 0xA2, 0xA3, 0xB1, 0xB9, 0xBF, 0xC8, 0xD8, 0xE6, 0xEA, 0xF1, 0xF9, 0xFF},
       {u"Z\u00A0\u0104\u02D8\u0141\u0105\u0161\u017C\u010C\u0158\u0107\u0119\u0144\u016F\u02D9",
        u""}},
  });
}

// UTF-16 units are passed on as they are, even unpaired, while a UTF-32 value above FFFF is split
// into two units. Without a mark the place of the zero byte tells the order: 3C 00 is
// little-endian, 00 3C big-endian, and 3C 3F fits neither. A mark that settles the order is
// consumed and does not show up in the text.
TEST(TextCodecsTest, Utf16AndUtf32Decoders) {
  expectDecodes({
      {u"UTF-16LE", {0x3C, 0x00, 0x3D, 0xD8, 0x00, 0xDE}, {u"<\U0001F600", u""}},
      {u"UTF-16BE", {0x00, 0x3C, 0xD8, 0x00}, {u"<\xD800", u""}},  // surrogates pass through
      {u"UTF-16BE", {0x00, 0x3C, 0x00}, {u"<", u"EOF in the middle of a character"}},
      {u"UTF-32BE", {0, 0, 0, 0x3C, 0, 0x01, 0xF6, 0x00}, {u"<\U0001F600", u""}},
      {u"UTF-32LE", {0x3C, 0, 0, 0, 0xFF, 0xFF, 0x10, 0}, {u"<\U0010FFFF", u""}},
      {u"UTF-32LE", {0, 0, 0x11, 0}, {u"", u"Non-unicode codepoint 1114112"}},
      {u"UTF-32BE", {0xFF, 0xFF, 0xFF, 0xFF}, {u"", u"Non-unicode codepoint 4294967295"}},
      {u"UTF-32LE", {0x3C, 0, 0}, {u"", u"EOF in the middle of a character"}},
      // Byte order from the first bytes.
      {u"UTF-16", {0xFF, 0xFE, 0x3C, 0x00}, {u"<", u""}},
      {u"UTF-16", {0xFE, 0xFF, 0x00, 0x3C}, {u"<", u""}},
      {u"UTF-16", {0x3C, 0x00, 0x3F, 0x00}, {u"<?", u""}},
      {u"UTF-16", {0x00, 0x3C, 0x00, 0x3F}, {u"<?", u""}},
      {u"ISO-10646-UCS-2", {0x3C, 0x00}, {u"<", u""}},
      {u"UTF-16", {0x3C, 0x3F}, {u"", u"Cannot detect UTF-16 byte order"}},
      {u"UTF-16", {0x3C}, {u"", u"EOF in the middle of a character"}},
      {u"UTF-16", {}, {u"", u""}},
      {u"UTF-32", {0xFF, 0xFE, 0, 0, 0x3C, 0, 0, 0}, {u"<", u""}},
      {u"UTF-32", {0x3C, 0, 0, 0}, {u"<", u""}},
      {u"UTF-32", {0, 0, 0xFE, 0xFF, 0, 0, 0, 0x3C}, {u"<", u""}},
      {u"ISO-10646-UCS-4", {0, 0, 0, 0x3C}, {u"<", u""}},
      {u"UTF-32", {1, 2, 3, 4}, {u"", u"Cannot detect UTF-32 byte order"}},
      {u"UTF-32", {0x3C, 0}, {u"", u"EOF in the middle of a character"}},
  });
}

// The longer patterns must win over the shorter: FF FE 00 00 is a UTF-32 mark although it begins
// with the UTF-16 one, and 3C 00 00 00 is UTF-32 although 3C 00 alone means UTF-16. Input that
// starts with neither a mark nor a zero pattern is read as strict UTF-8, so its errors are the
// same as there.
TEST(TextCodecsTest, AutodetectDecidesFromTheFirstBytes) {
  const std::u16string autodetect = u"AUTODETECT";
  expectDecodes({
      {autodetect, {}, {u"", u""}},
      {autodetect, {0xFF, 0xFE, 0x3C, 0x00}, {u"<", u""}},
      {autodetect, {0x3C, 0x00, 0x3F, 0x00}, {u"<?", u""}},
      {autodetect, {0x3C, 0x00}, {u"<", u""}},
      {autodetect, {0x3C, 0x00, 0x3F}, {u"<", u"EOF in the middle of a character"}},
      {autodetect, {0xEF, 0xBB, 0xBF, 0x3C}, {u"<", u""}},
      {autodetect, {0xFE, 0xFF, 0x00, 0x3C}, {u"<", u""}},
      {autodetect, {0x00, 0x3C, 0x00, 0x3F}, {u"<?", u""}},
      {autodetect, {0, 0, 0, 0x3C, 0, 0, 0, 0x3F}, {u"<?", u""}},
      {autodetect, {0xFF, 0xFE, 0, 0, 0x3C, 0, 0, 0}, {u"<", u""}},
      {autodetect, {0x3C, 0, 0, 0, 0x3F, 0, 0, 0}, {u"<?", u""}},
      {autodetect, {0x3C, 0x3F, 0xC3, 0xA9}, {u"<?\u00E9", u""}},
      {autodetect, {0xC3, 0xA9, 0x3C}, {u"\u00E9<", u""}},
      {autodetect, {0xFE, 0x00}, {u"", u"Unrecognized byte-order mark"}},
      {autodetect, {0xFF, 0xFF}, {u"", u"Unrecognized byte-order mark"}},
      {autodetect, {0xFF}, {u"", u"Unrecognized byte-order mark"}},
      {autodetect, {0x3C, 0xC3, 0x41}, {u"<", u"Illegal UTF-8 continuation 65"}},
      {autodetect, {0xF0, 0x9F, 0x98, 0x80}, {u"\U0001F600", u""}},
  });
}

// One 4-byte sequence yields two units, so the buffer is empty after the first while the decoder
// still holds the second. For U+1F600 the offset F600 splits into 3D and 200, giving D800 + 3D =
// D83D and DC00 + 200 = DE00. An end check that looked only at the buffer would lose the low
// surrogate.
TEST(TextCodecsTest, AtEndWaitsForTheLowSurrogate) {
  QuilBuffer source(Bytes{0xF0, 0x9F, 0x98, 0x80});
  auto decoder = makeDecoder(u"", source);
  EXPECT_FALSE(decoder->atEnd());
  EXPECT_EQ(decoder->readChar(), 0xD83D);
  EXPECT_TRUE(source.isEmpty());
  EXPECT_FALSE(decoder->atEnd());
  EXPECT_EQ(decoder->readChar(), 0xDE00);
  EXPECT_TRUE(decoder->atEnd());
  EXPECT_EQ(decoder->readChar(), -1);
}

// A switch is allowed only for an autodetecting decoder that has read something, found no mark and
// met nothing but ASCII in a one-byte form. Up to that point the bytes mean the same in the old
// and the new encoding; otherwise the result is null.
TEST(TextCodecsTest, OnlyAnAsciiStartMaySwitchTheEncoding) {
  struct Case {
    const char* name;
    std::u16string decoderName;
    Bytes bytes;
    int readFirst;  // characters read before the switch
    bool allowed;
    std::u16string rest;  // what the decoder after the switch reads
  };
  // A1 B9 is not valid UTF-8 but gives U+0104 U+0161 in ISO-8859-2, so these bytes show which
  // decoder read them.
  const Bytes declaration = {'<', '?', 'x', '?', '>', 0xA1, 0xB9};
  const std::vector<Case> cases = {
      {"ascii start, one character read", u"AUTODETECT", declaration, 1, true, u"?x?>\u0104\u0161"},
      {"ascii start, utf-8 decided", u"AUTODETECT", declaration, 5, true, u"\u0104\u0161"},
      {"ascii start, nothing more", u"AUTODETECT", {'<'}, 1, true, u""},
      {"after a byte above 0x7F", u"AUTODETECT", {'<', 0xC3, 0xA9, 0xA1}, 2, false, u""},
      {"utf-8 mark", u"AUTODETECT", {0xEF, 0xBB, 0xBF, '<', '?', 0xA1}, 2, false, u""},
      {"non-ascii start", u"AUTODETECT", {0xC3, 0xA9, '<', 0xA1}, 2, false, u""},
      {"utf-16 without a mark", u"AUTODETECT", {'<', 0, '?', 0}, 2, false, u""},
      {"utf-16 mark", u"AUTODETECT", {0xFF, 0xFE, '<', 0}, 1, false, u""},
      {"named utf-8", u"UTF-8", declaration, 5, false, u""},
      {"nothing read yet", u"AUTODETECT", declaration, 0, false, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuilBuffer source(c.bytes);
    auto decoder = makeDecoder(c.decoderName, source);
    // The new decoder goes on with the same buffer, so the old one must not take bytes beyond the
    // characters it returned: after one read, "?x?>" is still there for the next decoder.
    for (int i = 0; i < c.readFirst; ++i) decoder->readChar();
    std::unique_ptr<TextDecoder> next = switchEncoding(*decoder, u"iso_8859_2");
    ASSERT_EQ(next != nullptr, c.allowed);
    if (next) {
      EXPECT_EQ(decodeAll(*next), (Decoded{c.rest, u""}));
      // The new decoder is fixed by name.
      EXPECT_EQ(switchEncoding(*next, u"UTF-8"), nullptr);
    }
  }
  QuilBuffer source(Bytes{'<', '?'});
  auto decoder = makeDecoder(u"AUTODETECT", source);
  // This read puts the decoder in a state where a switch is allowed, so the unknown name is what
  // fails, and it throws instead of returning null.
  decoder->readChar();
  EXPECT_THROW(switchEncoding(*decoder, u"EBCDIC"), UnsupportedEncodingError);
}

}  // namespace
}  // namespace quil
