// Charset names: normalisation of names and MIME content types, the table of decoders by name,
// and the switch to the encoding an XML declaration names.
#include <array>

#include "support/stream_decoders.h"

namespace quil {
namespace {

// Covers the ASCII blanks alone; a no-break space counts as part of a name.
bool isSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

std::u16string_view trim(std::u16string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Changes a to z and leaves other characters as they are, so the result does not depend on the
// locale.
std::u16string upper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

struct NamedDecoder {
  std::u16string_view name;
  std::unique_ptr<TextDecoder> (*make)(QuilBuffer& source);
};

// The constants in kArgs become part of the function's type, so make<Utf16Decoder, false> and
// make<Utf16Decoder, true> are two plain functions with the one signature that NamedDecoder::make
// can point to.
template <typename Decoder, auto... kArgs>
std::unique_ptr<TextDecoder> make(QuilBuffer& source) {
  return std::make_unique<Decoder>(source, kArgs...);
}

std::unique_ptr<TextDecoder> makeAscii(QuilBuffer& source) {
  return std::make_unique<SingleByteDecoder>(source, nullptr);
}
std::unique_ptr<TextDecoder> makeIso1(QuilBuffer& source) {
  return std::make_unique<SingleByteDecoder>(source, kLatin1Upper);
}
std::unique_ptr<TextDecoder> makeIso2(QuilBuffer& source) {
  return std::make_unique<SingleByteDecoder>(source, kLatin2Upper);
}

// Names here must be in upper case with hyphens: makeDecoder compares them exactly with the output
// of normaliseCharsetName, so an entry with a lower-case letter or an underscore would never
// match. The array size has to change with the number of entries.
constexpr std::array<NamedDecoder, 14> kDecoders = {{
    {u"AUTODETECT", makeAutodetectDecoder},
    {u"US-ASCII", makeAscii},
    {u"ISO-8859-1", makeIso1},
    {u"ISO-8859-2", makeIso2},
    {u"UTF-8", make<Utf8Decoder>},
    {u"UTF8", make<Utf8Decoder>},
    {u"UTF-16", makeUtf16OrderDecoder},
    {u"ISO-10646-UCS-2", makeUtf16OrderDecoder},
    {u"UTF-16LE", make<Utf16Decoder, false>},
    {u"UTF-16BE", make<Utf16Decoder, true>},
    {u"UTF-32", makeUtf32OrderDecoder},
    {u"ISO-10646-UCS-4", makeUtf32OrderDecoder},
    {u"UTF-32BE", make<Utf32Decoder, true>},
    {u"UTF-32LE", make<Utf32Decoder, false>},
}};

}  // namespace

// The base version ignores the name and returns null, which means no other decoder takes over.
std::unique_ptr<TextDecoder> TextDecoder::switchTo(std::u16string_view) { return nullptr; }

// Text with a semicolon is taken as a MIME content type, anything else as a bare name. For
// example, text/xml; charset="utf_8" becomes TEXT/XML;CHARSET="UTF_8", then UTF_8 without its
// quotes, then UTF-8. An empty name or a content type without a charset gives AUTODETECT.
std::u16string normaliseCharsetName(std::u16string_view name) {
  std::u16string result;
  if (name.find(u';') == std::u16string_view::npos) {
    result = upper(trim(name));
  } else {
    std::u16string compact;
    for (char16_t c : name) {
      if (!isSpace(c)) compact += c;
    }
    compact = upper(compact);
    constexpr std::u16string_view kCharset = u";CHARSET=";
    std::size_t at = compact.find(kCharset);
    if (at == std::u16string::npos) return u"AUTODETECT";
    std::size_t start = at + kCharset.size();
    // Without a further semicolon end is npos, and end - start is still larger than the rest of
    // the text, so substr stops at its end.
    std::size_t end = compact.find(u';', start);
    std::u16string_view value = trim(std::u16string_view(compact).substr(start, end - start));
    if (value.size() > 2 && value.front() == u'"' && value.back() == u'"') {
      value = value.substr(1, value.size() - 2);
    }
    result = std::u16string(value);
  }
  for (char16_t& c : result) {
    if (c == u'_') c = u'-';
  }
  if (result.empty()) return u"AUTODETECT";
  return result;
}

std::unique_ptr<TextDecoder> makeDecoder(std::u16string_view name, QuilBuffer& source) {
  std::u16string normalised = normaliseCharsetName(name);
  for (const NamedDecoder& entry : kDecoders) {
    if (entry.name == normalised) return entry.make(source);
  }
  // The error carries the normalised name, not the text the caller passed.
  throw UnsupportedEncodingError(normalised);
}

std::unique_ptr<TextDecoder> switchEncoding(TextDecoder& decoder, std::u16string_view name) {
  return decoder.switchTo(name);
}

}  // namespace quil
