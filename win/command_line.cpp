/*
 * Builds command lines whose arguments survive parsing: quoteArgument protects one text and
 * joinCommandLine strings the results together, while switchArgument leaves its text unquoted for
 * a later pass.
 */
#include "win/command_line.h"

namespace quil::win {

std::u16string quoteArgument(std::u16string_view text) {
  // Without the quotes an empty argument would vanish from the line.
  if (text.empty()) return u"\"\"";
  bool needsQuotes = false;
  bool hasQuote = false;
  for (char16_t c : text) {
    if (c <= u' ') needsQuotes = true;
    if (c == u'"') hasQuote = true;
  }
  if (!needsQuotes && !hasQuote) return std::u16string(text);
  std::u16string out = u"\"";
  // Backslashes are literal unless a quote follows them, so such a text needs no doubling.
  if (!hasQuote && text.back() != u'\\') {
    out += text;
    out += u'"';
    return out;
  }
  std::size_t backslashes = 0;
  for (char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"') {
      // One backslash before a quote becomes three: two stand for the backslash, the third escapes
      // the quote.
      out.append(2 * backslashes + 1, u'\\');
    } else {
      out.append(backslashes, u'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Doubled so that the closing quote is not read as escaped.
  out.append(2 * backslashes, u'\\');
  out += u'"';
  return out;
}

std::u16string joinCommandLine(const std::vector<std::u16string>& texts) {
  std::u16string line;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) line += u' ';
    line += quoteArgument(texts[i]);
  }
  return line;
}

std::u16string switchArgument(std::u16string_view name,
                              const std::optional<std::u16string_view>& value) {
  std::u16string argument = u"-";
  argument += name;
  if (value) {
    argument += u':';
    argument += *value;
  }
  return argument;
}

}  // namespace quil::win
