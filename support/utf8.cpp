// UTF-8 text conversions: encoding of UTF-16 text and the lenient decoding used for strings in
// buffers, resources and files.
#include <cstring>

#include "support/text_codecs.h"

namespace quil {
namespace {

// Converts between UTF-16 text and UTF-8 bytes in both directions, keeping no state between calls.
// The encoding functions all go through appendUtf8, which joins surrogate pairs and leaves the
// byte layout to appendCodePoint. Decoding is lenient and carries on past malformed input, while
// isValidUtf8 is a separate strict scan that stops at the first violation and produces no text.
constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }

// Picks the shortest form by range and does not reject surrogate values. For example, U+20AC takes
// the three-byte branch and gives E2 82 AC.
void appendCodePoint(char32_t c, Bytes& out) {
  if (c < 0x80) {
    out.push_back(static_cast<std::uint8_t>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<std::uint8_t>(0xF0 | (c >> 18)));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void appendUtf8(std::u16string_view text, Bytes& out) {
  // A lower bound, since each UTF-16 unit yields at least one byte; non-ASCII text may still
  // reallocate.
  out.reserve(out.size() + text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra increment keeps the
      // low half from being encoded again.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // A lone surrogate falls through as the 3-byte form of its own value.
    appendCodePoint(c, out);
  }
}

Bytes encodeUtf8(std::u16string_view text) {
  Bytes out;
  appendUtf8(text, out);
  return out;
}

Bytes encodeUtf8Terminated(std::u16string_view text) {
  Bytes out;
  out.reserve(text.size() + 1);
  appendUtf8(text, out);
  out.push_back(0);
  return out;
}

std::string encodeUtf8String(std::u16string_view text) {
  Bytes bytes = encodeUtf8(text);
  return std::string(bytes.begin(), bytes.end());
}

std::u16string decodeUtf8(const std::uint8_t* bytes, std::size_t offset, std::size_t count) {
  const std::uint8_t* in = bytes + offset;
  const std::uint8_t* const end = in + count;
  std::u16string out;
  // Enough for any input, because no sequence yields more UTF-16 units than it has bytes.
  out.reserve(count);
  while (in < end) {
    std::uint8_t lead = *in++;
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      continue;
    }
    if (lead < 0xC0) continue;  // a stray continuation byte
    int more;
    char32_t value;
    char32_t minimum;
    if (lead < 0xE0) {
      more = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead < 0xF0) {
      more = 2, value = lead & 0x0F, minimum = 0x800;
    } else {
      // The mask keeps bit 3, so leads F8 to FF end up above 0x10FFFF and are replaced below.
      more = 3, value = lead & 0x0F, minimum = 0x10000;
    }
    bool broken = false;
    for (; more > 0; --more) {
      if (in == end) {
        out += kReplacement;
        return out;
      }
      if ((*in & 0xC0) != 0x80) {
        // The byte is not consumed, so E2 82 41 gives one U+FFFD and then "A".
        broken = true;  // this byte starts over
        break;
      }
      value = (value << 6) | (*in++ & 0x3F);
    }
    // The minimum catches overlong forms, such as E0 80 80. Surrogate values pass, so a lone
    // surrogate written by appendUtf8 decodes back to itself.
    if (broken || value < minimum || value > 0x10FFFF) {
      out += kReplacement;
    } else if (value > 0xFFFF) {
      value -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (value >> 10));
      out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      out += static_cast<char16_t>(value);
    }
  }
  return out;
}

bool isValidUtf8(const std::uint8_t* bytes, std::size_t count) {
  const std::uint8_t* in = bytes;
  const std::uint8_t* const end = bytes + count;
  while (in < end) {
    std::uint8_t lead = *in++;
    if (lead < 0x80) continue;
    int more;
    char32_t value;
    char32_t minimum;
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead < 0xE0) {
      more = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      more = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      more = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
      return false;  // a continuation byte, or a lead byte no code point starts with
    }
    for (; more > 0; --more) {
      if (in == end || (*in & 0xC0) != 0x80) return false;
      value = (value << 6) | (*in++ & 0x3F);
    }
    // Needs the complete value: E0 80 80 is overlong, ED A0 80 is the surrogate D800, and F4 90 80
    // 80 is 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return false;
  }
  return true;
}

std::u16string decodeUtf8(std::string_view text) {
  return decodeUtf8(reinterpret_cast<const std::uint8_t*>(text.data()), 0, text.size());
}

}  // namespace quil
