#include "tools/quil-pack/yaml_text.h"

#include <cstdio>

#include "support/text_codecs.h"

namespace quil {
namespace {

std::string escaped(char32_t c) {
  char text[12];
  std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

std::string yamlQuoted(std::u16string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out += encodeUtf8String(text.substr(i, 2));
      ++i;
      continue;
    }
    switch (c) {
      case u'"':
        out += "\\\"";
        continue;
      case u'\\':
        out += "\\\\";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      out += escaped(0xFFFD);
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF ||
               c == 0xFFFE || c == 0xFFFF) {
      out += escaped(c);
    } else {
      out += encodeUtf8String(text.substr(i, 1));
    }
  }
  return out + "\"";
}

}  // namespace quil
