// The prefix that starts every line of a rendered log record, "[" + tag, the thread's context
// label and "]  ", made by the log sinks and taken apart again by the log reader.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "logging/message_text_map.h"

namespace quil::logging {

// "[" + tag padded with spaces to 11 characters, the context label padded to 16, then "]  ";
// `filter` (null for none) is applied after the tag and again after the context label, so the
// padding counts the texts the reader sees.
std::u16string linePrefix(const MessageTextMap* filter, std::u16string_view tag,
                          std::u16string_view context);

struct LinePrefixParts {
  std::u16string tag;
  std::u16string context;
  std::size_t length = 0;  // characters of the line that the prefix takes
};

// The tag and context label of the prefix at the start of `line`, for a log written without a
// filter (its tags are at most 10 characters long); none when the line starts with no prefix.
std::optional<LinePrefixParts> splitLinePrefix(std::u16string_view line);

}  // namespace quil::logging
