// MessageTextMap: the table of a strings file that turns message codes back into readable text.
// Lines of the form "code" = "text"; comments start with "//"; all codes have one length and
// share a common prefix, which marks where codes may begin in a text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quil::logging {

class MessageTextMap {
 public:
  // At most this many bytes of a strings file are read.
  static constexpr std::int32_t kMaxFileBytes = 2097152;

  // Told of each line that is neither a comment nor an entry, with its position ("file:line").
  using SkippedLineReport =
      std::function<void(std::u16string_view position, std::u16string_view line)>;

  // Parses the bytes of a strings file named `sourceName` (used in positions). Lines that are
  // neither comments nor entries are skipped and reported to `skipped`, or without one logged at
  // PROBLEM (tag "{%]S4K"). Throws a FormatError naming the offending line for a bad "\u"
  // escape, codes of different lengths or codes without a common prefix.
  static MessageTextMap parse(const std::uint8_t* bytes, std::size_t count,
                              std::u16string_view sourceName,
                              const SkippedLineReport& skipped = nullptr);

  // `text` with every code that follows the common prefix replaced by its text.
  std::u16string apply(std::u16string_view text) const;

  const std::u16string& prefix() const { return prefix_; }
  std::size_t codeLength() const { return codeLength_; }
  std::size_t size() const { return entries_.size(); }
  // The text of a code, or null when the map has none.
  const std::u16string* find(std::u16string_view code) const;

 private:
  std::unordered_map<std::u16string, std::u16string> entries_;
  std::u16string prefix_;
  std::size_t codeLength_ = 0;
};

// Unescapes the code or text of an entry: \b \f \n \r \t, octal (one to three digits, three only
// when the first is 0-3), \uXXXX, and a backslash before any other character. Throws a
// FormatError("Non-hex-digit 'c' in \uXXXX escape") for a bad \u escape.
std::u16string unescapeStringsText(std::u16string_view text);

}  // namespace quil::logging
