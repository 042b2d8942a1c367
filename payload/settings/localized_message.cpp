#include "payload/settings/localized_message.h"

#include "support/log_target.h"
#include "support/message_codes.h"

namespace quil::payload::settings {
namespace {

constexpr std::u16string_view kTag = u"ptxt";
constexpr std::u16string_view kNull = u"null";

std::u16string_view argumentText(const MessageArgument& argument) {
  return argument ? std::u16string_view(*argument) : kNull;
}

std::u16string joinArguments(const std::vector<MessageArgument>& arguments) {
  std::u16string out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += u',';
    out += argumentText(arguments[i]);
  }
  return out;
}

// The index a placeholder character selects, or -1 when it selects none.
int placeholderIndex(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return 10 + (c - u'a');
  if (c >= u'A' && c <= u'Z') return 10 + (c - u'A');
  return -1;
}

std::u16string fillPlaceholders(std::u16string_view pattern,
                                const std::vector<MessageArgument>& arguments, bool warn) {
  std::u16string out;
  out.reserve(pattern.size());
  int highest = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (i + 1 == pattern.size()) {
      if (warn) log(msg::patternEndsInPercent + inQuotes(pattern), kLogWarning, kTag);
      break;
    }
    char16_t next = pattern[++i];
    if (next == u'%') {
      out += u'%';
      continue;
    }
    int index = placeholderIndex(next);
    if (index < 0) continue;  // "%" and a character that selects nothing: both dropped
    if (index > highest) highest = index;
    if (index == 0) {
      out += pattern;
    } else if (static_cast<std::size_t>(index) <= arguments.size()) {
      out += argumentText(arguments[index - 1]);
    } else if (warn) {
      log(msg::placeholderWithoutArgument + inQuotes(pattern), kLogWarning, kTag);
    }
  }
  if (warn && static_cast<std::size_t>(highest) < arguments.size()) {
    log(msg::unusedMessageArguments + joinArguments(arguments) + msg::unusedInPattern +
            inQuotes(pattern),
        kLogWarning, kTag);
  }
  return out;
}

}  // namespace

std::u16string LocalizedMessage::describe() const {
  if (arguments_.empty()) return key_;
  return key_ + u" {" + joinArguments(arguments_) + u"}";
}

std::u16string LocalizedMessage::resolve(const TextTable& texts) const {
  auto found = texts.find(key_);
  if (found == texts.end()) {
    logError(msg::textKeyMissing + key_, std::nullopt, kTag);
    return describe();
  }
  return format(found->second, arguments_);
}

std::u16string format(std::u16string_view pattern, const std::vector<MessageArgument>& arguments) {
  return fillPlaceholders(pattern, arguments, true);
}

std::u16string formatQuietly(std::u16string_view pattern,
                             const std::vector<MessageArgument>& arguments) {
  return fillPlaceholders(pattern, arguments, false);
}

std::u16string withEnvironmentName(std::u16string text, std::u16string_view environmentName) {
  if (environmentName.empty() || text.find(environmentName) != std::u16string::npos) return text;
  if (!text.empty()) text += u' ';
  text += environmentName;
  return text;
}

}  // namespace quil::payload::settings
