/*
 * Loads a strings file into a table from code to text and swaps codes in log texts for their
 * entries. `parse` unescapes each entry, holds all codes to one length and narrows their common
 * prefix as it goes. `apply` depends on both results: the prefix finds candidates and the length
 * says how much to look up. A map without entries has an empty prefix and leaves texts unchanged.
 */
#include "logging/message_text_map.h"

#include "support/errors.h"
#include "support/log_target.h"
#include "support/message_codes.h"
#include "support/quil_buffer.h"

namespace quil::logging {
namespace {

constexpr std::u16string_view kSeparator = u"\" = \"";

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::u16string decimal(std::size_t value) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  return text;
}

}  // namespace

std::u16string unescapeStringsText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (c != u'\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char16_t e = text[++i];
    switch (e) {
      case u'b':
        out += u'\b';
        break;
      case u'f':
        out += u'\f';
        break;
      case u'n':
        out += u'\n';
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      case u'u': {
        char16_t value = 0;
        // Looks one character ahead, so `i` ends on the last digit and the outer loop steps past
        // it. A text that ends early reads as U+0000 and is reported with empty quotes.
        for (int k = 0; k < 4; ++k) {
          char16_t digit = i + 1 < text.size() ? text[i + 1] : u'\0';
          int v = hexValue(digit);
          if (v < 0) {
            std::u16string message = u"Non-hex-digit '";
            if (digit != u'\0') message += digit;
            throw FormatError(message + u"' in \\uXXXX escape");
          }
          value = static_cast<char16_t>(value * 16 + v);
          ++i;
        }
        out += value;
        break;
      }
      default:
        if (e >= u'0' && e <= u'7') {
          int value = e - u'0';
          // Keeps the value within 255: "\377" is 255, while "\400" is read as "\40" (32) followed
          // by a plain "0".
          int maxDigits = e <= u'3' ? 3 : 2;
          for (int k = 1;
               k < maxDigits && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'7';
               ++k) {
            value = value * 8 + (text[++i] - u'0');
          }
          out += static_cast<char16_t>(value);
        } else {
          out += e;
        }
    }
  }
  return out;
}

MessageTextMap MessageTextMap::parse(const std::uint8_t* bytes, std::size_t count,
                                     std::u16string_view sourceName,
                                     const SkippedLineReport& skipped) {
  MessageTextMap map;
  bool first = true;
  // Lines end at "\r\n", "\r" or "\n".
  QuilBuffer lines(Bytes(bytes, bytes + count));
  // The count advances on skipped lines too, so positions match the lines of the file.
  for (std::size_t number = 1; !lines.isEmpty(); ++number) {
    std::u16string line = lines.readLine();
    std::u16string position = std::u16string(sourceName) + u":" + decimal(number);
    if (line.starts_with(u"//")) continue;
    // Starting at 1 keeps the opening quote from being taken for the one that closes the code.
    std::size_t separator = line.size() >= 2 ? line.find(kSeparator, 1) : std::u16string::npos;
    // The last test demands separate quotes around the text. In `"a" = "";` the separator is at 2
    // and 2 + 5 <= 9 - 2 holds, an empty text; in `"a" = ";` 7 <= 6 fails, as one quote would have
    // to both open and close.
    bool entry = line.starts_with(u'"') && line.ends_with(u"\";") &&
                 separator != std::u16string::npos &&
                 separator + kSeparator.size() <= line.size() - 2;
    if (!entry && skipped) {
      skipped(position, line);
      continue;
    }
    if (!entry) {
      std::u16string report = position;
      report += msg::stringsLineSkipped;
      report += line;
      report += msg::stringsLineSkippedEnd;
      log(report, kLogProblem, msg::stringsTag);
      continue;
    }
    std::u16string code, text;
    try {
      code = unescapeStringsText(std::u16string_view(line).substr(1, separator - 1));
      std::size_t textStart = separator + kSeparator.size();
      text = unescapeStringsText(
          std::u16string_view(line).substr(textStart, line.size() - 2 - textStart));
    } catch (const FormatError& error) {
      // The unescaper does not know the line, so its error is thrown anew with the position.
      throw FormatError(position, error.message());
    }
    // The first entry sets the length, and its whole code is the starting prefix; later codes can
    // only shorten it, as "abX" and then "abY" leave "ab".
    if (first) {
      map.codeLength_ = code.size();
      map.prefix_ = code;
      first = false;
    } else {
      if (code.size() != map.codeLength_)
        throw FormatError(position, u"Different lengths of codes");
      // The length check above must come first: it keeps `code[shared]` in range, since the prefix
      // is never longer than a code.
      std::size_t shared = 0;
      while (shared < map.prefix_.size() && map.prefix_[shared] == code[shared]) ++shared;
      map.prefix_.resize(shared);
    }
    if (map.prefix_.empty()) throw FormatError(position, u"No common prefix for codes");
    // A repeated code takes the text of its last entry.
    map.entries_[std::move(code)] = std::move(text);
  }
  return map;
}

const std::u16string* MessageTextMap::find(std::u16string_view code) const {
  auto found = entries_.find(std::u16string(code));
  return found == entries_.end() ? nullptr : &found->second;
}

std::u16string MessageTextMap::apply(std::u16string_view text) const {
  if (prefix_.empty()) return std::u16string(text);
  std::u16string out;
  std::size_t copied = 0;
  std::size_t at = text.find(prefix_);
  // A candidate with too little text after it ends the search, since any later one has even less.
  while (at != std::u16string_view::npos && text.size() - at >= codeLength_) {
    if (const std::u16string* replacement = find(text.substr(at, codeLength_))) {
      out.append(text.substr(copied, at - copied));
      out += *replacement;
      copied = at + codeLength_;
    }
    // `copied` moves only on a hit, so an unknown code goes out unchanged with the next append.
    // With "abX" mapped to "hi" and prefix "ab", "1abX2" becomes "1hi2".
    at = text.find(prefix_, at + codeLength_);
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace quil::logging
