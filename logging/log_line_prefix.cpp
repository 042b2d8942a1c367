/*
 * Pads the tag and the context label of a log line to fixed columns and reads them back from the
 * same columns, so both directions depend on the constants below.
 */
#include "logging/log_line_prefix.h"

namespace quil::logging {
namespace {

constexpr std::size_t kTagEnd = 11;
constexpr std::size_t kContextEnd = 16;
constexpr std::u16string_view kPrefixEnd = u"]  ";

// Longer text is not cut; what follows it moves to the right.
void padTo(std::u16string& text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), u' ');
}

void applyFilter(const MessageTextMap* filter, std::u16string& text) {
  if (filter != nullptr) text = filter->apply(text);
}

std::u16string withoutTrailingSpaces(std::u16string_view text) {
  std::size_t end = text.find_last_not_of(u' ');
  return std::u16string(end == std::u16string_view::npos ? u"" : text.substr(0, end + 1));
}

}  // namespace

std::u16string linePrefix(const MessageTextMap* filter, std::u16string_view tag,
                          std::u16string_view context) {
  std::u16string prefix = u"[";
  prefix += tag;
  applyFilter(filter, prefix);
  padTo(prefix, kTagEnd);
  prefix += context;
  // Runs over the whole text so far, the filtered tag and its padding included, before the width
  // is measured.
  applyFilter(filter, prefix);
  padTo(prefix, kContextEnd);
  prefix += kPrefixEnd;
  return prefix;
}

std::optional<LinePrefixParts> splitLinePrefix(std::u16string_view line) {
  if (line.size() < kContextEnd + kPrefixEnd.size() || line[0] != u'[') return std::nullopt;
  // Starting at column 16 passes over a "]  " within the padded columns and still finds the end
  // when the label has more than five characters. For the label "main" the end is 16 and the
  // length 19.
  std::size_t end = line.find(kPrefixEnd, kContextEnd);
  if (end == std::u16string_view::npos) return std::nullopt;
  LinePrefixParts parts;
  parts.tag = withoutTrailingSpaces(line.substr(1, kTagEnd - 1));
  parts.context = withoutTrailingSpaces(line.substr(kTagEnd, end - kTagEnd));
  parts.length = end + kPrefixEnd.size();
  return parts;
}

}  // namespace quil::logging
