#include "payload/settings/support_page.h"

#include "support/ascii_case.h"

namespace quil::payload::settings {
namespace {

bool letterOrDigit(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The characters of an address (RFC 3986: unreserved, reserved and "%").
bool inAddress(char16_t c) {
  return letterOrDigit(c) ||
         std::u16string_view(u"-._~:/?#[]@!$&'()*+,;=%").find(c) != std::u16string_view::npos;
}

bool endsSentence(char16_t c) {
  return std::u16string_view(u".,;:!?')]").find(c) != std::u16string_view::npos;
}

}  // namespace

std::optional<std::u16string> webAddressIn(std::u16string_view text) {
  for (std::size_t start = 0; start < text.size(); ++start) {
    std::u16string_view rest = text.substr(start);
    std::size_t scheme = startsWithIgnoringAsciiCase(rest, u"https://")  ? 8
                         : startsWithIgnoringAsciiCase(rest, u"http://") ? 7
                                                                         : 0;
    if (scheme == 0) continue;
    // A scheme inside a word ("xhttp://") is no address of its own.
    if (start > 0 && letterOrDigit(text[start - 1])) continue;
    std::size_t end = scheme;
    while (end < rest.size() && inAddress(rest[end])) ++end;
    while (end > scheme && endsSentence(rest[end - 1])) --end;
    // The host: at least one character before any path, query or fragment.
    if (end == scheme ||
        std::u16string_view(u"/?#").find(rest[scheme]) != std::u16string_view::npos) {
      continue;
    }
    return std::u16string(rest.substr(0, end));
  }
  return std::nullopt;
}

std::optional<std::u16string> supportPageAddress(const TextTable& texts) {
  auto text = texts.find(u"InstallStandard");
  if (text == texts.end()) return std::nullopt;
  return webAddressIn(text->second);
}

}  // namespace quil::payload::settings
